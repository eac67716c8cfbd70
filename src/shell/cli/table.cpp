/*
 * Lays out a Table as terminal text or CSV. alignedText first finds each column's widest cell with
 * displayWidth, which counts characters in the listed East Asian ranges as two columns, then pads
 * every cell but a row's last to that width. csvText hands each row to site::csvLine.
 */
#include "cli/table.h"

#include "site/historyexport.h"

namespace cli {

namespace {

bool isWide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) ||
           (c >= 0x3041 && c <= 0x33FF) || (c >= 0x3400 && c <= 0x4DBF) ||
           (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

} // namespace

int displayWidth(const QString& text) {
    int width = 0;
    for (char32_t c : text.toUcs4())
        width += isWide(c) ? 2 : 1;
    return width;
}

QString alignedText(const Table& table) {
    QList<QStringList> all;
    if (!table.header.isEmpty()) all.append(table.header);
    all.append(table.rows);
    QList<int> widths;
    for (const QStringList& row : all)
        for (int i = 0; i < row.size(); ++i) {
            // Rows may differ in length, so widths grows to match the longest row.
            if (widths.size() <= i) widths.append(0);
            widths[i] = std::max(widths[i], displayWidth(row[i]));
        }
    QString out;
    for (const QStringList& row : all) {
        QString line;
        for (int i = 0; i < row.size(); ++i) {
            line += row[i];
            // Pad is the column width minus this cell's width plus two. For example, in a column 5
            // wide, "ab" gets 5 spaces.
            if (i + 1 < row.size()) line += QString(widths[i] - displayWidth(row[i]) + 2, u' ');
        }
        // This also strips any spaces that end the last cell itself.
        while (line.endsWith(u' '))
            line.chop(1);
        out += line + u'\n';
    }
    return out;
}

QString csvText(const Table& table) {
    QList<QStringList> all;
    all.append(table.header);
    all.append(table.rows);
    QString out;
    for (const QStringList& row : all)
        out += site::csvLine(row);
    return out;
}

} // namespace cli
