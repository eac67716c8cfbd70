#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <optional>

// Plain download addresses and the private link forms of three download
// managers, plus the Base64 coder they are built on.

// Standard Base64 (with "=" padding, no line breaks) of the GBK bytes of the text.
QString base64Encode(const QString& text);

// The text a Base64 string stands for, read the lenient way the links need:
// bytes outside the alphabet (padding included) count as zero, a trailing
// single byte is ignored, and the result carries one more NUL than the groups
// fill. Fails (nullopt) when the length leaves 2 or 3 over when divided by 4.
std::optional<QString> base64Decode(const QString& text);

// GBK reading of a byte string: a lead byte and the byte after it make one
// character, every other byte (NUL included) one character.
QString ansiBytesToText(const QByteArray& bytes);

QString thunderLink(const QString& address);  // "thunder://" + Base64 of "AA" + address + "ZZ"
QString flashgetLink(const QString& address); // "flashget://" + Base64 of "[FLASHGET]" wrapped
QString qqdlLink(const QString& address);     // "qqdl://" + Base64 of the address

// The plain address a link box stands for (the scheme found anywhere in the
// text, case ignored; the last link wins); empty when nothing decodes.
QString thunderAddress(const QString& boxText);
QString flashgetAddress(const QString& boxText);
QString qqdlAddress(const QString& boxText);

// One press of the convert button over the four boxes (plain, thunder,
// flashget, qqdl): exactly one non-blank box is converted into the others.
struct LinkConversion {
    enum Outcome { Nothing, TooManyFilled, Converted };
    Outcome outcome = Nothing;
    std::array<QString, 4> boxes;
};
LinkConversion convertLinks(const std::array<QString, 4>& boxes);
