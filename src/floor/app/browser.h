#pragma once

#include <QString>
#include <QUrl>

// The address the system browser is asked to open: a bare host gets "http://";
// anything that is not http or https gives an invalid QUrl.
QUrl browserUrl(const QString& text);

// Opens text (an address or a bare host) in the system web browser. Never
// reports a failure. (Built into the UI library.)
void openInBrowser(const QString& text);
