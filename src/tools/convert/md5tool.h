#pragma once

#include <QString>

// MD5 of the GBK bytes of a text ("中" is digested as D6 D0, not as UTF-8).
// Num 16 gives the middle 16 digits (9th to 24th) of the 32, anything else
// all 32; digits in upper case.
QString Md5_String_Calc(const QString& SourceString, int Num);

// What the result box shows for the text; a null string for a blank text
// (spaces only), which leaves the previous digest on display.
QString md5Display(const QString& text, bool sixteenDigits, bool upperCase);
