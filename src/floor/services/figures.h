#pragma once

#include <QString>

// The captions a cell shows in place of a figure, in every tool that reads a
// site's figures from an outside service.
namespace site {

// Caption of every result cell while its request runs.
inline const QString Pending = QStringLiteral("查询中...");
// Caption of a cell whose answer holds neither a figure nor a no-result notice.
inline const QString NotAvailable = QStringLiteral("NA");

} // namespace site
