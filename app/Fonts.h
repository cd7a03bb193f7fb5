#pragma once
// The typeface of every screen, print and receipt form of both programs. The family draws
// every character of the program's texts (℃ among them) and its PDF text extracts as the same
// characters: Qt's PDF writer maps each glyph back to the lowest code point that uses it, so a
// family that shares glyphs between ideographs and radicals (页 and ⻚) prints the radicals.
// The fallback only serves characters the family lacks (rare characters in typed names).
#include <QFont>
#include <QString>
#include <QStringList>

inline constexpr const char* FontFamily = "WenQuanYi Zen Hei";
inline constexpr const char* MonoFontFamily = "WenQuanYi Zen Hei Mono";
inline constexpr const char* FallbackFontFamily = "Noto Sans CJK SC";

// The family list a font names: the family, then the fallback.
QStringList FontFamilies(const QString& family = QString::fromLatin1(FontFamily));

// The programs' screen font at a point size.
QFont ProgramFont(double pointSize = 10);
