#pragma once

class QApplication;

// Applies the released skin data (a style sheet beside the executable) once.
// (Built into the UI library.)
void attachSkin(QApplication& app);
