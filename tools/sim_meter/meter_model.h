#pragma once
// The live measurements: the flow wanders around its set point, the velocity
// follows from the flow and the pipe's bore, the volume integrates the flow,
// or, with a volume rate, counts up at that steady rate on its own (a
// totalizer fast enough that its integer part rolls over between requests).

class MeterModel {
 public:
  // `volumePerSecond` 0: the volume follows the flow.
  MeterModel(double flowSetPoint, double initialVolume, double volumePerSecond = 0.0);

  // Moves the model to `seconds` since start; time never runs backwards.
  void advanceTo(double seconds);

  double flow() const { return flowAt(time_); }  // m3/h
  double volume() const { return volume_; }      // m3
  // m/s in a pipe of nominal diameter `dnMillimetres`.
  double velocity(int dnMillimetres) const;

 private:
  double flowAt(double seconds) const;

  double setPoint_;
  double time_ = 0.0;
  double initialVolume_;
  double volumePerSecond_;
  double volume_;
};
