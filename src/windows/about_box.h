#pragma once
// The About box: program, version and the system it runs on.

class Program;

void show_about_box(Program& program);
