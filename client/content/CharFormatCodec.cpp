#include "client/content/CharFormatCodec.h"

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <cmath>
#include <cstring>

#include "client/content/rules/ChatFormat.h"
#include "kernel/CZqKernel_String.h"

namespace charformat {
namespace {

using namespace chatformat;

// The block a format was read from.
constexpr int kImageProperty = QTextFormat::UserProperty + 0x4346;

QColor ColourOf(uint32_t colourRef) {
  return QColor(colourRef & 0xFF, (colourRef >> 8) & 0xFF, (colourRef >> 16) & 0xFF);
}

uint32_t ColourRefOf(const QColor& c) { return Rgb(uint8_t(c.red()), uint8_t(c.green()), uint8_t(c.blue())); }

void SetBit(uint32_t& bits, uint32_t bit, bool on) { bits = on ? bits | bit : bits & ~bit; }

}  // namespace

QTextCharFormat ToQt(const CharFormat& f) {
  QTextCharFormat q;
  q.setProperty(kImageProperty, QByteArray(reinterpret_cast<const char*>(&f), sizeof f));
  if (f.dwMask & kMaskBold) q.setFontWeight(f.dwEffects & kBold ? QFont::Bold : QFont::Normal);
  if (f.dwMask & kMaskItalic) q.setFontItalic(f.dwEffects & kItalic);
  if (f.dwMask & kMaskUnderline) q.setFontUnderline(f.dwEffects & kUnderline);
  if (f.dwMask & kMaskStrikeOut) q.setFontStrikeOut(f.dwEffects & kStrikeOut);
  if ((f.dwMask & kMaskSize) && f.yHeight > 0) q.setFontPointSize(f.yHeight / 20.0);
  if ((f.dwMask & kMaskColour) && !(f.dwEffects & kAutoColour)) q.setForeground(ColourOf(f.crTextColor));
  if (f.dwMask & kMaskFace) {
    const std::string face = FaceOf(f);
    if (!face.empty()) q.setFontFamilies(QStringList{QString::fromStdString(face)});
  }
  if ((f.dwMask & kMaskOffset) && f.yOffset != 0)
    q.setVerticalAlignment(f.yOffset > 0 ? QTextCharFormat::AlignSuperScript
                                         : QTextCharFormat::AlignSubScript);
  return q;
}

CharFormat FromQt(const QTextCharFormat& q) {
  CharFormat f;
  const QByteArray image = q.property(kImageProperty).toByteArray();
  const bool known = image.size() == static_cast<int>(sizeof f);
  if (known) {
    std::memcpy(&f, image.constData(), sizeof f);
  } else {
    f = Make(kMaskAll, kAutoColour, 200, 0, "宋体");
  }
  // A format made here names every attribute; one read from a block names
  // what its mask named, and what Qt has set since.
  auto named = [&](uint32_t bit, bool set) {
    if (set) f.dwMask |= bit;
    return (f.dwMask & bit) != 0;
  };
  if (named(kMaskBold, q.hasProperty(QTextFormat::FontWeight)))
    SetBit(f.dwEffects, kBold, q.fontWeight() >= QFont::Bold);
  if (named(kMaskItalic, q.hasProperty(QTextFormat::FontItalic)))
    SetBit(f.dwEffects, kItalic, q.fontItalic());
  if (named(kMaskUnderline, q.hasProperty(QTextFormat::TextUnderlineStyle)))
    SetBit(f.dwEffects, kUnderline, q.fontUnderline());
  if (named(kMaskStrikeOut, q.hasProperty(QTextFormat::FontStrikeOut)))
    SetBit(f.dwEffects, kStrikeOut, q.fontStrikeOut());
  if (named(kMaskSize, q.hasProperty(QTextFormat::FontPointSize)) &&
      q.hasProperty(QTextFormat::FontPointSize))
    f.yHeight = static_cast<int32_t>(std::lround(q.fontPointSize() * 20));
  if (named(kMaskColour, q.hasProperty(QTextFormat::ForegroundBrush))) {
    if (q.hasProperty(QTextFormat::ForegroundBrush)) {
      f.crTextColor = ColourRefOf(q.foreground().color());
      f.dwEffects &= ~kAutoColour;
    } else {
      f.dwEffects |= kAutoColour;
    }
  }
  const QStringList families = q.fontFamilies().toStringList();
  if (named(kMaskFace, !families.isEmpty()) && !families.isEmpty()) {
    const std::string face = families.front().toStdString();
    // The block's own bytes stay when they spell the same face.
    if (!known || FaceOf(f) != face) {
      std::string gbk = CZqKernel_String::UTF82Ansi(face);
      SetTerminatedText(f.szFaceName, gbk);
    }
  }
  return f;
}

}  // namespace charformat
