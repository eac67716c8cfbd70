#pragma once

#include <QPalette>
#include <QString>

class QApplication;

// The skin: the application's colours on the Fusion style, read from the
// released skin data file beside the settings, applied once at start. (Built
// into the UI library.)
void attachSkin(QApplication& app);

// The skin data read onto a palette: each line "Role = #rrggbb" sets that role
// in every colour group, "Disabled/Role = #rrggbb" (or Active/, Inactive/) in
// that group only; blank lines, ";" comments and lines it cannot read are
// skipped. *roles counts the colours set.
QPalette skinPalette(const QString& data, QPalette palette, int* roles = nullptr);
