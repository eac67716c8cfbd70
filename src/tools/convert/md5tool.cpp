/*
 * Computes the MD5 digest of a text's GBK bytes and shapes it for display by length and letter
 * case.
 */
#include "convert/md5tool.h"

#include "text/gbk.h"
#include "text/spaces.h"

#include <QCryptographicHash>

QString Md5_String_Calc(const QString& SourceString, int Num) {
    const QByteArray digest =
        QCryptographicHash::hash(gbk::encode(SourceString), QCryptographicHash::Md5);
    const QString hex = QString::fromLatin1(digest.toHex().toUpper());
    // The 32 upper-case hex digits; mid(8, 16) keeps the 9th to the 24th.
    return Num == 16 ? hex.mid(8, 16) : hex;
}

QString md5Display(const QString& text, bool sixteenDigits, bool upperCase) {
    if (text::isBlank(text)) return QString();
    const QString digest = Md5_String_Calc(text, sixteenDigits ? 16 : 32);
    return upperCase ? digest : digest.toLower();
}
