#pragma once

#include <QStringView>

// Fast searches over UTF-16 text: candidates are looked for eight characters
// at a time, as pages are long and what the parsers look for is rare.
namespace text {

// A test of one character: c passes when (c | mask) == value. A mask of 0x20
// on an ASCII letter takes both its cases; a mask of 0 takes the character
// alone.
struct CharTest {
    char16_t mask = 0;
    char16_t value = 0;
    bool operator()(char16_t c) const { return char16_t(c | mask) == value; }
};

// The first position at or after from whose character passes first, -1 when
// there is none.
qsizetype findChar(QStringView text, qsizetype from, CharTest first);

// The first position p at or after from where text[p] passes first and
// text[p + 1] passes second; -1 when there is none.
qsizetype findPair(QStringView text, qsizetype from, CharTest first, CharTest second);

// How rare a character is in a page, 0 to 3: tag and attribute characters
// are everywhere, letters common, Chinese characters far less so.
int rarity(QChar c);

// The first occurrence of needle (exact, case-sensitive) at or after from, -1
// when there is none; from for an empty needle.
qsizetype indexOf(QStringView text, QStringView needle, qsizetype from = 0);

// The same search for a needle asked many times: where its rarest two
// neighbouring characters stand is worked out once with rarestPair() and
// handed to every search.
qsizetype rarestPair(QStringView needle);
qsizetype indexOf(QStringView text, QStringView needle, qsizetype from, qsizetype pair);

// The first position at or after from that does not belong to well-formed
// UTF-16 (a surrogate without its other half), -1 when there is none. A low
// surrogate at from is judged with the character before it.
qsizetype firstInvalidUtf16(QStringView text, qsizetype from = 0);

} // namespace text
