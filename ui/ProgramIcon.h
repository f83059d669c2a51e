#pragma once

#include <QIcon>

// The program's own icon, drawn from its SVG at the sizes that windows,
// task bars and the about box ask for. Needs the GUI application.
QIcon LoadProgramIcon();
