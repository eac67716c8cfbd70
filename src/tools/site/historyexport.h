#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// A site's whole query history as CSV, for a spreadsheet.
namespace site {

// The figures of one stored history, oldest first, one per query. The comma
// the program writes before the first figure starts no query; a history cut
// back by the length cap ("125,130") is read the same way.
QStringList historyFigures(const QString& history);

// One CSV field: quoted when it holds a comma, a quote or a line break.
QString csvField(const QString& text);
// One CSV record of fields, ending with CR LF.
QString csvLine(const QStringList& fields);

// Columns of the export: site, key, figure name, query number, figure.
QStringList historyHeader();
// One row per key and query number of section site in the INI file at
// configPath, keys in the order of the figure table.
QList<QStringList> historyRows(const QString& configPath, const QString& site);

// The header and every row as UTF-8 CSV.
QByteArray historyCsv(const QString& configPath, const QString& site);

} // namespace site
