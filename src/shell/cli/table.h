#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Rows of text printed on the command line, as aligned columns or as CSV.
namespace cli {

struct Table {
    QStringList header;
    QList<QStringList> rows;
};

// Columns a text takes on a terminal: East Asian wide characters take two.
int displayWidth(const QString& text);

// The header and rows in columns padded to their widest cell (by display
// width), two spaces apart; no trailing blanks. Lines end with "\n".
QString alignedText(const Table& table);

// RFC 4180 CSV: the header row first, fields quoted when needed, lines ending
// with CR LF.
QString csvText(const Table& table);

} // namespace cli
