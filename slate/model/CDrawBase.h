// The base of every whiteboard shape and tool object: the id, the
// selection mark, the board it belongs to and the 56-byte body, with the
// record forms, the base mouse steps and the hit test that never hits.
// Painting is the paint library's (slate/paint), so that this half runs
// without Qt.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "slate/model/ShapeBody.h"
#include "slate/model/SlateCanvas.h"
#include "slate/model/SlateRecords.h"

namespace slate {

class SlateBoard;

class CDrawBase {
 public:
  CDrawBase(SlateBoard* board, int32_t type);
  virtual ~CDrawBase();
  CDrawBase(const CDrawBase&) = delete;
  CDrawBase& operator=(const CDrawBase&) = delete;

  // Normalises `r` in place; sets the mark to whether the shape meets it.
  virtual bool HitTest(Rect& r);
  virtual SlateCursor GetCursor() const { return SlateCursor::Arrow; }
  // A new shape of the same class and board with a copy of the body.
  virtual std::unique_ptr<CDrawBase> Clone() const { return nullptr; }
  virtual Bytes Serialize(RecordForm form);
  // Sets the id, and the body when 56 bytes follow the NUL; answers
  // whether the kind read is 2.
  virtual bool Deserialize(const uint8_t* data, std::size_t size);
  virtual void OnLButtonDown(unsigned flags, int32_t x, int32_t y);
  virtual void OnMouseMove(unsigned flags, int32_t x, int32_t y);
  virtual void OnLButtonUp(unsigned flags, int32_t x, int32_t y);
  // Whether the button-up left something worth storing (a text shape
  // whose box was left empty does not).
  virtual bool Committable() const { return true; }

  // The type this class draws, whatever a received body says.
  int32_t ClassType() const { return m_classType; }
  // Makes the id the first time it is asked for.
  const std::string& GetId();
  const std::string& Id() const { return m_id; }
  void SetId(std::string id) { m_id = std::move(id); }
  bool Selected() const { return m_selected; }
  void SetSelected(bool selected) { m_selected = selected; }
  ShapeBody& Body() { return m_body; }
  const ShapeBody& Body() const { return m_body; }
  SlateBoard* Board() const { return m_board; }

 protected:
  SlateCanvas& Canvas() const;
  // Id, NUL and body; sets the kind to 2 first.
  Bytes WriteHead();
  // Reads id and body as Deserialize says; `after` is the offset past the
  // body (or past the NUL when the body was short). False without a NUL.
  bool ReadHead(const uint8_t* data, std::size_t size, std::size_t& after);
  template <class T>
  std::unique_ptr<CDrawBase> CloneAs() const {
    auto c = std::make_unique<T>(m_board);
    c->m_body = m_body;
    return c;
  }

 private:
  std::string m_id;
  bool m_selected = false;
  SlateBoard* m_board;
  ShapeBody m_body;
  int32_t m_classType;
};

// MulDiv's rounding: a * b / c to the nearest integer.
int32_t MulDiv(int32_t a, int32_t b, int32_t c);

}  // namespace slate
