#include "app/browser.h"

#include <QRegularExpression>

QUrl browserUrl(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return QUrl();

    // A leading "name:" is a scheme unless a port number follows it, as in
    // "localhost:8080/x". Only web pages are handed to the browser: file,
    // javascript, mailto and the like are refused.
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):(?!\\d)"));
    const QRegularExpressionMatch m = scheme.match(t);
    QString full = t;
    if (m.hasMatch()) {
        const QString s = m.captured(1).toLower();
        if (s != QLatin1String("http") && s != QLatin1String("https")) return QUrl();
    } else {
        full = QStringLiteral("http://") + t;
    }

    const QUrl url(full, QUrl::TolerantMode);
    if (!url.isValid() || url.host().isEmpty()) return QUrl();
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))
        return QUrl();
    return url;
}
