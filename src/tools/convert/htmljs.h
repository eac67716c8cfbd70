#pragma once

#include <QString>

// HTML to script output statements and back, line by line. Lines are
// separated by CR LF; the result has no line break at its end.

// Each line becomes document.writeln("<line>"); with "\", "'" and the double
// quote escaped by a backslash.
QString htmlToJs(const QString& html);

// Undoes the escapes, then drops every document.writeln(" (case ignored) and
// every ");" from each line.
QString jsToHtml(const QString& js);
