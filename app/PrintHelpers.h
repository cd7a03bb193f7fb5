#pragma once
// Helpers that every printed form shares: texts cut and wrapped by GBK byte counts, money in
// Chinese capitals, the user paper size, byte-counting format strings for printed lines and
// the display formats of lists and reports.
#include <QByteArray>
#include <QChar>
#include <QString>
#include <QVariant>

#include <concepts>
#include <initializer_list>

class QDateTime;
class QPrinter;

// Length of the longest head of gbk of at most n bytes that does not split a double-byte
// character. The scan starts at byte 1 and steps two bytes over each lead byte, one otherwise;
// when the last character begun at or before byte n is a double-byte one starting exactly at
// byte n the cut is n - 1. n >= length, n <= 0 and a cut of 0 give the whole length.
int DbcsSafeCut(const QByteArray& gbk, int n);

// Text prepared for a word-wrapping label of n bytes: every blank removed, then heads of at
// most n bytes (DbcsSafeCut) each followed by one blank, then the rest. The blanks are the
// label's only break points.
QString WrapDbcsText(const QString& text, int n);

// The longest head of text of at most n GBK bytes that keeps whole characters ("first n
// bytes" of a printed field). n <= 0 gives an empty text.
QString DbcsLeft(const QString& text, int n);

// Money in Chinese capitals ("壹仟零伍元叁角整"), from the amount rounded to cents.
// Amounts of 100000.00 and more give an empty text, 0 gives "整". A negative amount is
// written as "负" followed by the capitals of its size (empty from -100000.00 down).
QString AmountInWords(double amount);

// Sets the printer's paper: a user size of width x length tenths of a millimetre when both
// are non-zero, otherwise the standard fanfold paper (14 7/8 x 11 in). Returns false when
// the printer refuses the size.
bool SetUserPaperSize(QPrinter& printer, int width, int length);

// One argument of Format: a text, an integer or a floating-point number.
class FormatArg {
public:
    enum class Type { Text, Integer, Real };

    FormatArg(const QString& s) : m_type(Type::Text), m_text(s) {}
    FormatArg(const char* s) : m_type(Type::Text), m_text(QString::fromUtf8(s)) {}
    FormatArg(QChar c) : m_type(Type::Text), m_text(c) {}
    template <std::integral T>
        requires(!std::same_as<T, char> && !std::same_as<T, bool>)
    FormatArg(T v) : m_type(Type::Integer), m_int(static_cast<qint64>(v)) {}
    template <std::floating_point T>
    FormatArg(T v) : m_type(Type::Real), m_real(static_cast<double>(v)) {}

    Type type() const { return m_type; }
    QString text() const;
    qint64 integer() const;
    double real() const;

private:
    Type m_type;
    QString m_text;
    qint64 m_int = 0;
    double m_real = 0;
};

// Delphi-style Format for printed lines: "%[index:][-][width][.prec]type" with the types
// s, d, u, x, f, n, e, g and "%%". Widths and precisions count GBK bytes (a Chinese
// character takes two): the width pads with blanks (left-justified with "-"), a string's
// precision cuts without ever leaving half a character, "f" prints two decimals unless a
// precision is given, "d" pads with zeros to its precision. "*" takes a width or precision
// from the arguments. A missing argument prints nothing.
QString Format(const QString& format, std::initializer_list<FormatArg> args);
// The same line as GBK bytes, for the raw receipt printer.
QByteArray FormatBytes(const QString& format, std::initializer_list<FormatArg> args);

// Display formats shared by lists and reports.
// Numbers: "#0.00", "#0.0000", "0.##", "#,##0.00" (digit placeholders 0 and #, one decimal
// point, thousands separators, literal text, sections "positive;negative;zero"). Rounds half
// away from zero.
QString FormatFloat(const QString& format, double value);
// Dates and times: "yyyy-mm-dd", "yy-mm-dd", "yyyy-mm-dd hh:nn:ss" (y, m, d, h, n for
// minutes, s; "mm" after an hour means minutes).
QString FormatDateTime(const QString& format, const QDateTime& value);
// A field value as a list or report shows it: NULL is empty; a number format applies to
// numbers (and to texts that are numbers), a date format to date-times (and to texts that
// hold one); any other value is shown as it is. Without a format (or with DayAndTime) a
// date-time shows as "yyyy-MM-dd", with its time when that is not midnight.
QString DisplayText(const QVariant& value, const QString& format = QString());
// The date, and the time where it is not midnight: lists that mix rows keeping a date alone
// (sale lines) with rows keeping the moment (receipts).
inline constexpr const char* DayAndTime = "yyyy-mm-dd[ hh:nn:ss]";
// A text that reads whole or not at all, in lists and prints alike: a number, a date or time,
// or a code of digits and Latin letters (a batch or ticket number).
bool IsFigureText(const QString& text);
// True for a format of FormatFloat (one with a digit placeholder).
bool IsNumberFormat(const QString& format);
