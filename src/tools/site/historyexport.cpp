/*
 * Exports one site's INI section as CSV. For each entry of the figure table, the stored history is
 * split into figures. Each figure becomes a row holding the site, key, figure name, 1-based query
 * number and value. A header line comes first, fields are quoted by CSV rules, and the result is
 * UTF-8.
 */
#include "site/historyexport.h"

#include "app/ini.h"
#include "site/sitequery.h"

namespace site {

QStringList historyFigures(const QString& history) {
    if (history.isEmpty()) return {};
    QStringList figures = history.split(u',');
    // ",120,130" gives {"120","130"}, while "125,130" keeps both pieces as two queries.
    if (history.startsWith(u',')) figures.removeFirst();
    return figures;
}

QString csvField(const QString& text) {
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') &&
        !text.contains(u'\r'))
        return text;
    QString quoted = text;
    // A quote inside a field is doubled: a"b is written as "a""b".
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString csvLine(const QStringList& fields) {
    QStringList quoted;
    for (const QString& f : fields)
        quoted.append(csvField(f));
    return quoted.join(u',') + QStringLiteral("\r\n");
}

QStringList historyHeader() {
    return {QStringLiteral("site"), QStringLiteral("key"), QStringLiteral("name"),
            QStringLiteral("query"), QStringLiteral("value")};
}

QList<QStringList> historyRows(const QString& configPath, const QString& site) {
    QList<QStringList> rows;
    for (const FigureInfo& f : figureTable()) {
        const QStringList figures = historyFigures(readIni(site, f.key, configPath));
        for (int i = 0; i < figures.size(); ++i)
            rows.append({site, f.key, f.name, QString::number(i + 1), figures[i]});
    }
    return rows;
}

QByteArray historyCsv(const QString& configPath, const QString& site) {
    QString out = csvLine(historyHeader());
    for (const QStringList& row : historyRows(configPath, site))
        out += csvLine(row);
    return out.toUtf8();
}

} // namespace site
