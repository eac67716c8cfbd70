#pragma once

#include <QDateTime>
#include <QString>

// The captions a cell shows in place of a figure, in every tool that reads a
// site's figures from an outside service.
namespace site {

// Caption of every result cell while its request runs.
inline const QString Pending = QStringLiteral("查询中...");
// Caption of a cell whose answer holds neither a figure nor a no-result notice.
inline const QString NotAvailable = QStringLiteral("NA");
// Caption of a cell whose engine answered with a verification page, a
// redirect to one or a refusing status: the engine suspects automated
// queries, and the page holds no answer.
inline const QString Blocked = QStringLiteral("被拦截");
// Caption of a cell whose engine is left alone after a block, with the local
// time it may be asked again: "暂停至 14:05".
inline QString pausedCaption(const QDateTime& until) {
    return QStringLiteral("暂停至 ") + until.toLocalTime().toString(QStringLiteral("HH:mm"));
}

} // namespace site
