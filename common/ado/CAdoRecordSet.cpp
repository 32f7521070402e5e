#include "common/ado/CAdoRecordSet.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

#include "xml/XmlDocument.h"

namespace {

std::mutex g_notifierMutex;
CAdoRecordSet::Notifier g_notifier;

void notify(const std::string& text, const std::string& caption) {
  CAdoRecordSet::Notifier n;
  {
    std::lock_guard lock(g_notifierMutex);
    n = g_notifier;
  }
  if (n) n(text, caption);
}

std::string toHex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

bool fromHex(const std::string& hex, std::string* out) {
  if (hex.size() % 2) return false;
  out->clear();
  for (size_t i = 0; i < hex.size(); i += 2) {
    unsigned v = 0;
    if (std::sscanf(hex.c_str() + i, "%2x", &v) != 1) return false;
    out->push_back(static_cast<char>(v));
  }
  return true;
}

bool plainAscii(const std::string& s) {
  if (s.empty()) return true;
  if (s.front() == ' ' || s.back() == ' ') return false;
  for (unsigned char c : s) {
    if (c < 0x20 || c > 0x7e) return false;
  }
  return true;
}

uint32_t le32(const std::string& b, size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

}  // namespace

void CAdoRecordSet::SetNotifier(Notifier notifier) {
  std::lock_guard lock(g_notifierMutex);
  g_notifier = std::move(notifier);
}

CAdoRecordSet::CAdoRecordSet() : m_recordset(std::make_shared<db::Recordset>()) {}

CAdoRecordSet::CAdoRecordSet(CAdoConnection* connection)
    : m_connection(connection), m_recordset(std::make_shared<db::Recordset>()) {}

CAdoRecordSet::~CAdoRecordSet() {
  if (m_recordset) Release();
}

void CAdoRecordSet::Release() {
  if (IsOpen()) Close();
  m_recordset.reset();
}

bool CAdoRecordSet::Open(const std::string& sql, long /*options*/, long cursorType, long lockType) {
  if (!sql.empty()) m_statement = sql;
  if (!m_connection || !m_recordset || m_statement.empty()) return false;
  if (IsOpen()) Close();
  try {
    bool hadRows = false;
    if (!m_recordset->open(m_connection->GetConnection(), AdoAnsiToUtf8(m_statement), {}, m_maxRecords,
                           &hadRows))
      return false;
    // Every cursor is a snapshot here; as ADO does, the set reports the
    // cursor it gave.
    (void)cursorType;
    m_cursorType = adOpenStatic;
    m_lockType = lockType;
    return true;
  } catch (const std::exception& e) {
    if (const auto& d = m_connection->GetConnection()) d->noteFailure(e.what());
    return false;
  }
}

bool CAdoRecordSet::Open(const std::string& sql, const std::vector<AdoValue>& params) {
  if (!sql.empty()) m_statement = sql;
  if (!m_connection || !m_recordset || m_statement.empty()) return false;
  if (IsOpen()) Close();
  try {
    bool hadRows = false;
    if (!m_recordset->open(m_connection->GetConnection(), AdoAnsiToUtf8(m_statement), params, m_maxRecords,
                           &hadRows))
      return false;
    m_cursorType = adOpenStatic;
    return true;
  } catch (const std::exception& e) {
    if (const auto& d = m_connection->GetConnection()) d->noteFailure(e.what());
    return false;
  }
}

void CAdoRecordSet::Close() {
  if (m_recordset && m_recordset->isOpen()) m_recordset->close();
}

bool CAdoRecordSet::IsOpen() const { return m_recordset && m_recordset->isOpen(); }

long CAdoRecordSet::GetState() const {
  if (!m_recordset) return -1;
  return m_recordset->isOpen() ? 1 : 0;
}

long CAdoRecordSet::GetStatus() const {
  if (!IsOpen()) return -1;
  switch (m_recordset->editMode()) {
    case db::Recordset::kEditAdd:
      return 1;  // new
    case db::Recordset::kEditInProgress:
      return 2;  // modified
    default:
      return 0;  // ok
  }
}

std::string CAdoRecordSet::GetLastError() const {
  return m_connection ? m_connection->GetLastErrorText() : std::string();
}

bool CAdoRecordSet::IsEOF() const { return IsOpen() && m_recordset->eof(); }
bool CAdoRecordSet::IsBOF() const { return IsOpen() && m_recordset->bof(); }
bool CAdoRecordSet::MoveFirst() { return IsOpen() && m_recordset->moveFirst(); }
bool CAdoRecordSet::MoveLast() { return IsOpen() && m_recordset->moveLast(); }
bool CAdoRecordSet::MoveNext() { return IsOpen() && m_recordset->moveNext(); }
bool CAdoRecordSet::MovePrevious() { return IsOpen() && m_recordset->movePrevious(); }

bool CAdoRecordSet::Move(long count, const AdoValue& startBookmark) {
  if (!IsOpen()) return false;
  long bm = 0;
  if (!startBookmark.isEmpty() && !startBookmark.isNull()) {
    bm = AdoVariantToLong(startBookmark);
    if (bm < 1) return false;
  }
  return m_recordset->move(count, bm);
}

long CAdoRecordSet::GetAbsolutePosition() const { return IsOpen() ? m_recordset->absolutePosition() : -1; }
bool CAdoRecordSet::SetAbsolutePosition(long position) {
  return IsOpen() && m_recordset->setAbsolutePosition(position);
}
long CAdoRecordSet::GetAbsolutePage() const { return IsOpen() ? m_recordset->absolutePage() : -1; }
bool CAdoRecordSet::SetAbsolutePage(long page) { return IsOpen() && m_recordset->setAbsolutePage(page); }
long CAdoRecordSet::GetPageCount() const { return IsOpen() ? m_recordset->pageCount() : -1; }
long CAdoRecordSet::GetPageSize() const { return m_recordset ? m_recordset->pageSize() : -1; }
bool CAdoRecordSet::SetPageSize(long size) { return m_recordset && m_recordset->setPageSize(size); }

long CAdoRecordSet::GetRecordCount() {
  if (!IsOpen()) return -1;
  long count = m_recordset->recordCount();
  if (count >= 0) return count;
  // A count the cursor does not know: walk the rows and go back.
  const long position = GetAbsolutePosition();
  MoveFirst();
  count = 0;
  while (!IsEOF()) {
    ++count;
    if (!MoveNext()) break;
  }
  SetAbsolutePosition(position);
  return count;
}

const std::vector<db::Column>* CAdoRecordSet::GetFields() const {
  return IsOpen() ? &m_recordset->rows()->columns : nullptr;
}

long CAdoRecordSet::GetFieldsCount() const { return IsOpen() ? m_recordset->columnCount() : -1; }

long CAdoRecordSet::indexOf(const std::string& name) const {
  return IsOpen() ? m_recordset->findColumn(AdoAnsiToUtf8(name)) : -1;
}

std::optional<db::Column> CAdoRecordSet::GetField(long index) const {
  if (!IsOpen()) return std::nullopt;
  const db::Column* c = m_recordset->column(index);
  if (!c) return std::nullopt;
  return *c;
}

std::optional<db::Column> CAdoRecordSet::GetField(const std::string& name) const {
  return GetField(indexOf(name));
}

const AdoValue* CAdoRecordSet::current(long index) const {
  return IsOpen() ? m_recordset->value(index) : nullptr;
}

long CAdoRecordSet::GetFieldActualSize(long index) const {
  const AdoValue* v = current(index);
  if (!v) return -1;
  if (v->isNull() || v->isEmpty()) return 0;
  if (v->isText() || v->type == db::vt::kUi1Array) return static_cast<long>(v->bytes.size());
  const db::Column* c = m_recordset->column(index);
  return c ? c->definedSize : -1;
}
long CAdoRecordSet::GetFieldActualSize(const std::string& name) const {
  return GetFieldActualSize(indexOf(name));
}

long CAdoRecordSet::GetFieldAttributes(long index) const {
  const auto c = GetField(index);
  return c ? c->attributes : -1;
}
long CAdoRecordSet::GetFieldAttributes(const std::string& name) const {
  return GetFieldAttributes(indexOf(name));
}

long CAdoRecordSet::GetFieldDefinedSize(long index) const {
  const auto c = GetField(index);
  return c ? c->definedSize : -1;
}
long CAdoRecordSet::GetFieldDefinedSize(const std::string& name) const {
  return GetFieldDefinedSize(indexOf(name));
}

std::string CAdoRecordSet::GetFieldName(long index) const {
  const auto c = GetField(index);
  return c ? AdoUtf8ToAnsi(c->name) : std::string();
}

long CAdoRecordSet::GetFieldType(long index) const {
  const auto c = GetField(index);
  return c ? c->adoType : 0;
}
long CAdoRecordSet::GetFieldType(const std::string& name) const { return GetFieldType(indexOf(name)); }

bool CAdoRecordSet::IsFieldNull(long index) const {
  const AdoValue* v = current(index);
  return v && v->isNull();
}
bool CAdoRecordSet::IsFieldNull(const std::string& name) const { return IsFieldNull(indexOf(name)); }

bool CAdoRecordSet::GetFieldString(long index, std::string& out) {
  if (index < 0 || index >= GetFieldsCount()) return false;
  if (!IsOpen()) return false;
  if (m_recordset->eof()) return false;
  const AdoValue* v = current(index);
  if (!v) return false;
  out = AdoVariantToString(*v);
  return true;
}

bool CAdoRecordSet::GetFieldString(const std::string& name, std::string& out) {
  if (!IsOpen()) {
    notify("数据库可能已经断开,\r\n请重新连接、然后重试.", "提示");
    return false;
  }
  if (m_recordset->eof()) return false;
  const AdoValue* v = current(indexOf(name));
  if (!v) return false;
  out = AdoVariantToString(*v);
  return true;
}

bool CAdoRecordSet::GetFieldValue(long index, AdoValue& out) const {
  const AdoValue* v = current(index);
  if (!v) return false;
  out = *v;
  return true;
}
bool CAdoRecordSet::GetFieldValue(const std::string& name, AdoValue& out) const {
  return GetFieldValue(indexOf(name), out);
}

bool CAdoRecordSet::GetFieldLong(long index, long& out) const {
  const AdoValue* v = current(index);
  long r = 0;
  if (!v || !TryAdoVariantToLong(*v, &r)) {
    out = 0;
    return false;
  }
  out = r;
  return true;
}
bool CAdoRecordSet::GetFieldLong(const std::string& name, long& out) const {
  return GetFieldLong(indexOf(name), out);
}

bool CAdoRecordSet::GetFieldInt(long index, int& out) const {
  long r = 0;
  const bool ok = GetFieldLong(index, r);
  out = static_cast<int>(r);
  return ok;
}
bool CAdoRecordSet::GetFieldInt(const std::string& name, int& out) const {
  return GetFieldInt(indexOf(name), out);
}

bool CAdoRecordSet::GetFieldShort(long index, int16_t& out) const {
  const AdoValue* v = current(index);
  out = v ? AdoVariantToShort(*v) : 0;
  return v != nullptr;
}
bool CAdoRecordSet::GetFieldShort(const std::string& name, int16_t& out) const {
  return GetFieldShort(indexOf(name), out);
}

bool CAdoRecordSet::GetFieldByte(long index, uint8_t& out) const {
  const AdoValue* v = current(index);
  out = v ? AdoVariantToByte(*v) : 0;
  return v != nullptr;
}
bool CAdoRecordSet::GetFieldByte(const std::string& name, uint8_t& out) const {
  return GetFieldByte(indexOf(name), out);
}

bool CAdoRecordSet::GetFieldBool(long index, bool& out) const {
  const AdoValue* v = current(index);
  out = v ? AdoVariantToBool(*v) : false;
  return v != nullptr;
}
bool CAdoRecordSet::GetFieldBool(const std::string& name, bool& out) const {
  return GetFieldBool(indexOf(name), out);
}

bool CAdoRecordSet::GetFieldDouble(long index, double& out) const {
  const AdoValue* v = current(index);
  double r = 0.0;
  if (!v || !TryAdoVariantToDouble(*v, &r)) {
    out = 0.0;
    return false;
  }
  out = r;
  return true;
}
bool CAdoRecordSet::GetFieldDouble(const std::string& name, double& out) const {
  return GetFieldDouble(indexOf(name), out);
}

bool CAdoRecordSet::GetFieldCurrency(long index, AdoCurrency& out) const {
  const AdoValue* v = current(index);
  if (!v) {
    out.m_status = kAdoNull;
    return false;
  }
  out = AdoVariantToCurrency(*v);
  return true;
}
bool CAdoRecordSet::GetFieldCurrency(const std::string& name, AdoCurrency& out) const {
  return GetFieldCurrency(indexOf(name), out);
}

bool CAdoRecordSet::GetFieldDate(long index, AdoDate& out) const {
  const AdoValue* v = current(index);
  if (!v) {
    out.m_status = kAdoNull;
    return false;
  }
  out = AdoVariantToDate(*v);
  return true;
}
bool CAdoRecordSet::GetFieldDate(const std::string& name, AdoDate& out) const {
  return GetFieldDate(indexOf(name), out);
}

bool CAdoRecordSet::GetFieldDword(long index, uint32_t& out) const {
  const AdoValue* v = current(index);
  if (!v) {
    out = 0;
    return false;
  }
  switch (v->type) {
    case db::vt::kEmpty:
    case db::vt::kNull:
      out = 0;
      return true;
    case db::vt::kI4:
    case db::vt::kUi4:
      out = static_cast<uint32_t>(v->integer);
      return true;
    default:
      return false;
  }
}
bool CAdoRecordSet::GetFieldDword(const std::string& name, uint32_t& out) const {
  return GetFieldDword(indexOf(name), out);
}

bool CAdoRecordSet::GetFieldFloat(long index, float& out) const {
  const AdoValue* v = current(index);
  if (!v) {
    out = 0.0f;
    return false;
  }
  switch (v->type) {
    case db::vt::kEmpty:
    case db::vt::kNull:
      out = 0.0f;
      return true;
    case db::vt::kI2:
    case db::vt::kUi2:
      out = static_cast<int16_t>(v->integer);
      return true;
    case db::vt::kR4:
      out = static_cast<float>(v->real);
      return true;
    case db::vt::kI1:
    case db::vt::kUi1:
      out = static_cast<uint8_t>(v->integer);
      return true;
    default:
      return false;
  }
}
bool CAdoRecordSet::GetFieldFloat(const std::string& name, float& out) const {
  return GetFieldFloat(indexOf(name), out);
}

bool CAdoRecordSet::AddNew() { return IsOpen() && m_recordset->addNew(); }

bool CAdoRecordSet::Update() {
  if (!IsOpen()) return false;
  if (m_recordset->update()) return true;
  m_recordset->cancelUpdate();
  return false;
}

bool CAdoRecordSet::CancelUpdate() {
  if (!m_recordset) return false;
  m_recordset->cancelUpdate();
  return true;
}

long CAdoRecordSet::GetEditMode() const { return IsOpen() ? m_recordset->editMode() : 0; }
bool CAdoRecordSet::Delete(long /*affect*/) { return IsOpen() && m_recordset->deleteCurrent(); }
bool CAdoRecordSet::UpdateBatch(long /*affect*/) { return Update(); }
bool CAdoRecordSet::CancelBatch(long /*affect*/) { return CancelUpdate(); }
bool CAdoRecordSet::Requery(long /*options*/) { return m_recordset && m_recordset->requery(); }
bool CAdoRecordSet::Resync(long /*affect*/, long /*resyncValues*/) {
  return IsOpen() && m_recordset->requery();
}
bool CAdoRecordSet::Cancel() { return m_recordset != nullptr; }

bool CAdoRecordSet::PutFieldValue(long index, const AdoValue& v) {
  return IsOpen() && m_recordset->setValue(index, v);
}
bool CAdoRecordSet::PutFieldValue(const std::string& name, const AdoValue& v) {
  return PutFieldValue(indexOf(name), v);
}

bool CAdoRecordSet::PutFieldString(long index, const std::string& v) {
  return PutFieldValue(index, v.empty() ? AdoValue::Null() : AdoTextValue(v));
}
bool CAdoRecordSet::PutFieldString(const std::string& name, const std::string& v) {
  return PutFieldString(indexOf(name), v);
}

bool CAdoRecordSet::PutFieldCurrency(long index, const AdoCurrency& v) {
  if (v.m_status == kAdoInvalid) return false;
  return PutFieldValue(index, AdoValue::Currency(v.m_cur));
}
bool CAdoRecordSet::PutFieldCurrency(const std::string& name, const AdoCurrency& v) {
  return PutFieldCurrency(indexOf(name), v);
}

bool CAdoRecordSet::Find(const std::string& criteria, long direction) {
  if (!criteria.empty()) m_criteria = criteria;
  if (m_criteria.empty() || !IsOpen()) return false;
  if (!m_recordset->find(AdoAnsiToUtf8(m_criteria), 0, direction, 0)) return false;
  m_direction = direction;
  GetBookmark();
  return true;
}

bool CAdoRecordSet::FindNext() {
  if (m_criteria.empty() || !IsOpen()) return false;
  const long bm = m_bookmark.isEmpty() ? 0 : AdoVariantToLong(m_bookmark);
  if (!m_recordset->find(AdoAnsiToUtf8(m_criteria), 1, m_direction, bm)) return false;
  GetBookmark();
  return true;
}

AdoValue CAdoRecordSet::GetBookmark() {
  if (!IsOpen()) return AdoValue::I4(1);
  const long bm = m_recordset->bookmark();
  if (bm <= 0) return AdoValue::I4(1);
  m_bookmark = AdoValue::I4(static_cast<int32_t>(bm));
  return m_bookmark;
}

bool CAdoRecordSet::SetBookmark(const AdoValue& bookmark) {
  if (!IsOpen() || bookmark.isEmpty() || bookmark.isNull()) return false;
  return m_recordset->setBookmark(AdoVariantToLong(bookmark));
}

bool CAdoRecordSet::SetCacheSize(const long& count) {
  if (count < 1) return false;
  m_cacheSize = count;
  return true;
}

long CAdoRecordSet::GetCursorLocation() const { return m_recordset ? m_cursorLocation : 1; }

bool CAdoRecordSet::SetCursorLocation(long location) {
  if (!m_recordset || (location != adUseServer && location != adUseClient)) return false;
  m_cursorLocation = location;
  return true;
}

long CAdoRecordSet::GetCursorType() const { return m_recordset ? m_cursorType : -1; }

bool CAdoRecordSet::SetCursorType(long type) {
  if (!m_recordset || IsOpen() || type < adOpenUnspecified || type > adOpenStatic) return false;
  m_cursorType = type;
  return true;
}

bool CAdoRecordSet::SetFilter(const std::string& filter) {
  return IsOpen() && m_recordset->setFilter(AdoAnsiToUtf8(filter));
}

bool CAdoRecordSet::SetSort(const std::string& sort) {
  return IsOpen() && m_recordset->setSort(AdoAnsiToUtf8(sort));
}

long CAdoRecordSet::GetMaxRecords() const { return m_recordset ? m_maxRecords : -1; }

bool CAdoRecordSet::SetMaxRecords(long count) {
  if (!m_recordset || count < 0) return false;
  m_maxRecords = count;
  return true;
}

bool CAdoRecordSet::Supports(long option) const {
  if (!IsOpen()) return false;
  long offered = adHoldRecords | adMovePrevious | adBookmark | adApproxPosition | adFind | adResync;
  if (m_recordset->updatable()) offered |= adAddNew | adDelete | adUpdate | adUpdateBatch;
  return (option & ~offered) == 0;
}

bool CAdoRecordSet::longField(long index) const {
  const long attr = GetFieldAttributes(index);
  return attr >= 0 && (attr & db::fieldattr::kLong);
}

bool CAdoRecordSet::AppendChunk(long index, const void* bytes, long count) {
  if (!longField(index) || count < 0 || (count > 0 && !bytes)) return false;
  AdoValue v;
  if (!GetFieldValue(index, v)) return false;
  std::string data = v.isNull() || v.isEmpty() ? std::string() : v.bytes;
  data.append(static_cast<const char*>(bytes), static_cast<size_t>(count));
  const bool text = m_recordset->column(index)->adoType == db::adotype::kLongVarWChar;
  return PutFieldValue(index, text ? AdoValue::Text(std::move(data)) : AdoValue::Bytes(std::move(data)));
}
bool CAdoRecordSet::AppendChunk(const std::string& name, const void* bytes, long count) {
  return AppendChunk(indexOf(name), bytes, count);
}

bool CAdoRecordSet::AppendChunkFromFile(long index, const std::string& path) {
  if (!longField(index)) return false;
  std::ifstream in(AdoAnsiToUtf8(path), std::ios::binary);
  if (!in) return false;
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return false;
  return AppendChunk(index, data.data(), static_cast<long>(data.size()));
}
bool CAdoRecordSet::AppendChunkFromFile(const std::string& name, const std::string& path) {
  return AppendChunkFromFile(indexOf(name), path);
}

bool CAdoRecordSet::GetChunk(long index, void* buffer, long capacity) {
  if (!longField(index) || !buffer) return false;
  AdoValue v;
  if (!GetFieldValue(index, v)) return false;
  if (v.isNull() || v.isEmpty()) return true;
  if (static_cast<long>(v.bytes.size()) > capacity) return false;
  std::memcpy(buffer, v.bytes.data(), v.bytes.size());
  return true;
}
bool CAdoRecordSet::GetChunk(const std::string& name, void* buffer, long capacity) {
  return GetChunk(indexOf(name), buffer, capacity);
}

bool CAdoRecordSet::GetBitmap(long index, AdoBitmap& bitmap) {
  if (!longField(index)) return false;
  AdoValue v;
  if (!GetFieldValue(index, v) || v.isNull()) return false;
  const std::string& b = v.bytes;
  // File header (14 bytes) and an information header of at least 40.
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return false;
  const uint32_t pixelOffset = le32(b, 10), headerSize = le32(b, 14);
  if (headerSize < 40 || headerSize > b.size() - 14 || pixelOffset < 14 + headerSize ||
      pixelOffset > b.size())
    return false;
  const int32_t width = static_cast<int32_t>(le32(b, 18)), height = static_cast<int32_t>(le32(b, 22));
  const int bits = static_cast<unsigned char>(b[28]) | static_cast<unsigned char>(b[29]) << 8;
  const uint32_t compression = le32(b, 30);
  if (width <= 0 || height == 0 || height == INT32_MIN || width > 65535 || std::abs(height) > 65535)
    return false;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  if (compression == 0) {
    const uint64_t stride = ((static_cast<uint64_t>(width) * bits + 31) / 32) * 4;
    if (stride * static_cast<uint64_t>(std::abs(height)) > b.size() - pixelOffset) return false;
  } else if (compression != 3) {
    return false;  // compressed pixel data is not read
  }
  bitmap.width = width;
  bitmap.height = height;
  bitmap.bitsPerPixel = bits;
  bitmap.file = b;
  return true;
}
bool CAdoRecordSet::GetBitmap(const std::string& name, AdoBitmap& bitmap) {
  return GetBitmap(indexOf(name), bitmap);
}

bool CAdoRecordSet::Save(const std::string& fileName, long format) {
  if (fileName.empty()) return false;
  const std::string path = AdoAnsiToUtf8(fileName);
  if (fileName != m_saveFile) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
    m_saveFile = fileName;
  }
  if (!IsOpen() || format != adPersistXML) return false;
  const db::ResultSet* rows = m_recordset->rows();
  xml::XmlDocument doc;
  doc.addElem("Rowset");
  doc.setAttrib("table", rows->table);
  doc.setAttrib("key", std::to_string(rows->keyColumn));
  doc.addChildElem("Columns");
  doc.intoElem();
  for (const auto& c : rows->columns) {
    doc.addChildElem("Column");
    doc.setChildAttrib("name", toHex(c.name));
    doc.setChildAttrib("table", toHex(c.table));
    doc.setChildAttrib("origin", toHex(c.origin));
    doc.setChildAttrib("declType", c.declType);
    doc.setChildAttrib("type", std::to_string(c.adoType));
    doc.setChildAttrib("size", std::to_string(c.definedSize));
    doc.setChildAttrib("attributes", std::to_string(c.attributes));
    doc.setChildAttrib("key", c.primaryKey ? "1" : "0");
  }
  doc.outOfElem();
  doc.addChildElem("Rows");
  doc.intoElem();
  // The saved rows are the visible ones, in cursor order.
  auto cursor = m_recordset->clone();
  cursor->setFilter(m_recordset->filter());
  cursor->setSort(m_recordset->sort());
  for (cursor->moveFirst(); !cursor->eof(); cursor->moveNext()) {
    doc.addChildElem("Row");
    doc.intoElem();
    for (size_t i = 0; i < rows->columns.size(); ++i) {
      const AdoValue& v = *cursor->value(static_cast<long>(i));
      doc.addChildElem("V");
      doc.setChildAttrib("t", std::to_string(v.type));
      if (v.isText() || v.type == db::vt::kUi1Array) {
        if (v.isText() && plainAscii(v.bytes))
          doc.setChildAttrib("v", v.bytes);
        else
          doc.setChildAttrib("x", toHex(v.bytes));
      } else if (v.type != db::vt::kNull && v.type != db::vt::kEmpty) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(v.integer));
        doc.setChildAttrib("i", buf);
        std::snprintf(buf, sizeof buf, "%.17g", v.real);
        doc.setChildAttrib("r", buf);
      }
    }
    doc.outOfElem();
  }
  return doc.saveFile(path);
}

bool CAdoRecordSet::Load(const std::string& fileName) {
  if (!m_recordset) return false;
  if (IsOpen()) Close();
  xml::XmlDocument doc;
  if (!doc.loadFile(AdoAnsiToUtf8(fileName)) || !doc.findElem("Rowset")) return false;
  auto rows = std::make_shared<db::ResultSet>();
  rows->table = doc.attrib("table");
  rows->keyColumn = std::atoi(doc.attrib("key").c_str());
  if (!doc.findChildElem("Columns")) return false;
  doc.intoElem();
  while (doc.findChildElem("Column")) {
    db::Column c;
    if (!fromHex(doc.childAttrib("name"), &c.name) || !fromHex(doc.childAttrib("table"), &c.table) ||
        !fromHex(doc.childAttrib("origin"), &c.origin))
      return false;
    c.declType = doc.childAttrib("declType");
    c.adoType = std::atoi(doc.childAttrib("type").c_str());
    c.definedSize = std::atol(doc.childAttrib("size").c_str());
    c.attributes = std::atol(doc.childAttrib("attributes").c_str());
    c.primaryKey = doc.childAttrib("key") == "1";
    rows->columns.push_back(std::move(c));
  }
  doc.outOfElem();
  if (rows->keyColumn >= static_cast<int>(rows->columns.size()) || rows->keyColumn < -1) rows->keyColumn = -1;
  if (!doc.findChildElem("Rows")) return false;
  doc.intoElem();
  while (doc.findChildElem("Row")) {
    doc.intoElem();
    std::vector<AdoValue> row;
    while (doc.findChildElem("V")) {
      AdoValue v;
      v.type = static_cast<uint16_t>(std::atoi(doc.childAttrib("t").c_str()));
      v.integer = std::atoll(doc.childAttrib("i").c_str());
      v.real = std::strtod(doc.childAttrib("r").c_str(), nullptr);
      if (!doc.childAttrib("x").empty()) {
        if (!fromHex(doc.childAttrib("x"), &v.bytes)) return false;
      } else {
        v.bytes = doc.childAttrib("v");
      }
      row.push_back(std::move(v));
    }
    doc.outOfElem();
    if (row.size() != rows->columns.size()) return false;
    rows->rows.push_back(std::move(row));
  }
  // A loaded set belongs to no connection: it is read, not written back.
  m_recordset->adopt(std::move(rows), nullptr);
  m_cursorType = adOpenForwardOnly;
  m_lockType = adLockOptimistic;
  return true;
}

bool CAdoRecordSet::Clone(CAdoRecordSet& other) {
  if (!IsOpen()) return false;
  auto copy = m_recordset->clone();
  if (!copy) return false;
  other.SetRecordset(std::move(copy));
  return true;
}

AdoRecordsetPtr CAdoRecordSet::SetRecordset(AdoRecordsetPtr recordset) {
  Close();
  if (!recordset) return nullptr;
  m_recordset = std::move(recordset);
  return m_recordset;
}

bool CAdoRecordSet::BindRecord(void* /*binding*/) { return false; }
bool CAdoRecordSet::AddNewBound(void* /*binding*/) { return false; }
