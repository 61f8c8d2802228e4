#pragma once

#include <QIcon>
#include <QString>

inline const QString PROGRAMM_NAME = "Korvant KLS Ondrix";
inline const QString PROGRAMM_VERSION = "1.0.2";

// The window icon, decoded from the PNG carried inside the program.
QIcon program_icon();
