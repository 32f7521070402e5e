// The whiteboard canvas's state apart from its window: the shapes by id,
// the current tool and page, the name that prefixes the ids this board
// makes, the pointer, the status text and the canvas lock. It applies the
// records other members send, writes and reads the state blob and the
// whiteboard file, and turns the mouse and the toolbar's choices into
// shapes and records. Every record it makes goes to the outgoing sink (the
// library's record worker), called on the calling thread after the lock is
// let go.
//
// Threads: the window thread drives it (mouse, tools, received records,
// files, painting); the library's exports may call SlateData,
// WriteSlateData, Clear, SetName and SetStatusText from other threads. Each
// public call takes Lock() itself; the painter takes it around a paint.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "slate/model/CDrawBase.h"
#include "slate/model/CIterator.h"
#include "slate/model/SlateCanvas.h"
#include "slate/model/SlateRecords.h"
#include "sys/Mutex.h"

namespace slate {

// Ids ordered byte by byte as unsigned bytes.
struct IdOrder {
  bool operator()(const std::string& a, const std::string& b) const;
};
using ShapeTable = std::map<std::string, std::unique_ptr<CDrawBase>, IdOrder>;

// The tool commands of the drawing toolbar.
enum ToolCommand : int {
  kToolLine = 32771,
  kToolPen = 32772,
  kToolHollowRectangle = 32773,
  kToolFilledRectangle = 32774,
  kToolHollowRoundRect = 32775,
  kToolFilledRoundRect = 32776,
  kToolHollowEllipse = 32777,
  kToolFilledEllipse = 32778,
  kToolText = 32779,
  kToolSelect = 32780,
  kToolEraser = 32781,
  kToolPointer = 32834,
};
constexpr int kPagePrevious = 1000;
constexpr int kPageNext = 1001;
constexpr int kPageLast = 1016;

class SlateBoard {
 public:
  using RecordSink = std::function<void(Bytes)>;

  // The canvas, when given, outlives the board. The board starts with the
  // pen tool, as the canvas does.
  explicit SlateBoard(RecordSink sink = {}, SlateCanvas* canvas = nullptr);
  ~SlateBoard();
  SlateBoard(const SlateBoard&) = delete;
  SlateBoard& operator=(const SlateBoard&) = delete;

  void SetSink(RecordSink sink);
  void SetCanvas(SlateCanvas* canvas);
  SlateCanvas& Canvas() const { return *m_canvas; }
  // The canvas lock; held by each call below and by a paint.
  sys::Mutex& Lock() const { return m_lock; }

  // Records other members sent, one at a time, and a state blob (each of
  // its records applied as if received alone).
  void ApplyRecord(const uint8_t* data, std::size_t size) EXCLUDES(m_lock);
  void ApplySlateData(const uint8_t* data, std::size_t size) EXCLUDES(m_lock);

  // The state blob. Into a capacity: whole entries only, false when one
  // did not fit (then `written` is the bytes of the entries that did).
  bool WriteSlateData(uint8_t* buffer, std::size_t capacity, std::size_t& written) EXCLUDES(m_lock);
  Bytes SlateData() EXCLUDES(m_lock);
  // Destroys every shape.
  void Clear() EXCLUDES(m_lock);

  // Whiteboard files. A load adds every shape of the file under a new id of
  // this board and sends each as if just drawn; the shapes already here
  // stay. 0 or an errno value; `loaded` counts the shapes added.
  int LoadFile(const std::string& path, std::size_t* loaded = nullptr) EXCLUDES(m_lock);
  std::size_t LoadFileBytes(const uint8_t* data, std::size_t size) EXCLUDES(m_lock);
  // Written under a temporary name, then renamed.
  int SaveFile(const std::string& path) EXCLUDES(m_lock);

  // The toolbar and the mouse (p in canvas coordinates).
  void SelectTool(int command) EXCLUDES(m_lock);
  void OnLButtonDown(unsigned flags, Point p) EXCLUDES(m_lock);
  void OnMouseMove(unsigned flags, Point p) EXCLUDES(m_lock);
  void OnLButtonUp(unsigned flags, Point p) EXCLUDES(m_lock);
  SlateCursor GetCursor() const;
  // The colour box (a COLORREF) and the width box (1 to 9).
  void SetColour(uint32_t colour) EXCLUDES(m_lock);
  void SetWidth(int32_t width) EXCLUDES(m_lock);
  // Commands 1000 (previous page) to 1016.
  void PageCommand(int command) EXCLUDES(m_lock);

  void SetName(std::string name) EXCLUDES(m_lock);
  std::string Name() const EXCLUDES(m_lock);
  void SetStatusText(std::string text) EXCLUDES(m_lock);
  std::string StatusText() const EXCLUDES(m_lock);

  // For the painter, the shapes and the tests: read with Lock() held.
  const ShapeTable& Shapes() const { return m_shapes; }
  ShapeTable& Shapes() { return m_shapes; }
  int Page() const { return m_page; }
  int ActiveTool() const { return m_activeTool; }
  CDrawBase* Tool() const { return m_tool.get(); }
  CIterator* Pointer() const { return m_pointer.get(); }
  // The screen's resolution, 96 when the canvas knows none.
  int Dpi() const;

  // Used by the shapes, the tool and the pointer while a call above runs.
  // "name:XXXXXXXX" of a 32-bit counter that starts at a random value and
  // skips the ids in use: a member who leaves and joins again does not
  // reuse the ids of its shapes still on the others' boards.
  std::string MakeId();
  void Send(Bytes record);
  void ClearMarks();
  // The next value MakeId tries (tests and the fuzzer start it known).
  void SetIdCounter(uint32_t next) { m_idCounter = next; }

  static std::unique_ptr<CDrawBase> MakeShape(SlateBoard* board, int32_t type);

 private:
  void ApplyLocked(const uint8_t* data, std::size_t size) REQUIRES(m_lock);
  std::size_t LoadLocked(const uint8_t* data, std::size_t size) REQUIRES(m_lock);
  Bytes SlateDataLocked() REQUIRES(m_lock);
  void QueueRecord(CDrawBase& shape);
  void SetTool(std::unique_ptr<CDrawBase> tool);
  // Hands the records made under the lock to the sink.
  void Flush() EXCLUDES(m_lock);

  mutable sys::Mutex m_lock;
  RecordSink m_sink;
  SlateCanvas* m_canvas;
  ShapeTable m_shapes;
  std::unique_ptr<CDrawBase> m_tool;
  std::unique_ptr<CIterator> m_pointer;
  bool m_buttonDown = false;
  int m_page = 1;
  int m_activeTool = kToolLine;
  std::string m_name;
  std::string m_statusText;
  uint32_t m_idCounter;
  std::vector<Bytes> m_outbox;
};

}  // namespace slate
