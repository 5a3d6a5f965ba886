// How the bytes of a text show on screen and on paper. Texts are bytes: the
// program's own are UTF-8, while a debug line may carry the raw bytes of a
// datagram (an enciphered password). A text that is not valid UTF-8 shows as
// the desktop's ANSI characters (Windows-1252), one character a byte, so a
// line of cipher bytes keeps its length and shape.
#include <QString>
#include <QStringDecoder>

#include <array>

#include "platform/vcl/qt/QtBackend.h"

namespace vcl {

namespace {

// The box the desktop drew for a byte without a character of its own.
constexpr char16_t kNoGlyph = u'\u25A1';

// Windows-1252 from 0x80 to 0x9F; the five bytes it leaves out get the box.
constexpr std::array<char16_t, 32> kAnsiHigh = {
    u'\u20AC', kNoGlyph,  u'\u201A', u'\u0192', u'\u201E', u'\u2026', u'\u2020', u'\u2021',
    u'\u02C6', u'\u2030', u'\u0160', u'\u2039', u'\u0152', kNoGlyph,  u'\u017D', kNoGlyph,
    kNoGlyph,  u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014',
    u'\u02DC', u'\u2122', u'\u0161', u'\u203A', u'\u0153', kNoGlyph,  u'\u017E', u'\u0178'};

char16_t AnsiCharacter(unsigned char byte) {
    if (byte >= 0x80 && byte < 0xA0) return kAnsiHigh[byte - 0x80];
    return byte;
}

// Control characters (a tab aside) show as the box: a line stays one line.
QString WithoutControls(QString text) {
    for (QChar& character : text) {
        char16_t code = character.unicode();
        bool control = (code < 0x20 && code != u'\t') || code == 0x7F || code == 0x2029 || code == 0xFDD0 || code == 0xFDD1;
        if (control) character = QChar(kNoGlyph);
    }
    return text;
}

}  // namespace

QString DisplayText(const std::string& text) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString decoded = utf8.decode(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    if (utf8.hasError()) {
        decoded.clear();
        decoded.reserve(static_cast<qsizetype>(text.size()));
        for (char byte : text) decoded += QChar(AnsiCharacter(static_cast<unsigned char>(byte)));
    }
    return WithoutControls(decoded);
}

}  // namespace vcl
