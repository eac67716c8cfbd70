// Packs a picture for the program's resources as plain pixels, so that
// start-up copies them instead of decoding a PNG file: the width and the
// height as 32-bit little-endian numbers, then the rows, each pixel as R, G,
// B, A bytes with the colour premultiplied by alpha. Run by the build.
//   pack_artwork in.png out.rgba
#include <QImage>
#include <QSaveFile>
#include <QtEndian>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: pack_artwork in.png out.rgba\n");
        return 2;
    }
    const QImage image = QImage(QString::fromLocal8Bit(argv[1]))
                             .convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (image.isNull()) {
        std::fprintf(stderr, "pack_artwork: cannot read %s\n", argv[1]);
        return 1;
    }
    QSaveFile out(QString::fromLocal8Bit(argv[2]));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "pack_artwork: cannot write %s\n", argv[2]);
        return 1;
    }
    const quint32 size[2] = {qToLittleEndian(quint32(image.width())),
                             qToLittleEndian(quint32(image.height()))};
    bool ok = out.write(reinterpret_cast<const char*>(size), sizeof size) == sizeof size;
    const qsizetype row = qsizetype(image.width()) * 4;
    for (int y = 0; ok && y < image.height(); ++y)
        ok = out.write(reinterpret_cast<const char*>(image.constScanLine(y)), row) == row;
    if (!ok || !out.commit()) {
        std::fprintf(stderr, "pack_artwork: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
