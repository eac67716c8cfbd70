#include "app/browser.h"

#include <QDesktopServices>

void openInBrowser(const QString& text) {
    // Nothing is reported: a refused address or a missing browser is silent.
    const QUrl url = browserUrl(text);
    if (url.isValid()) QDesktopServices::openUrl(url);
}
