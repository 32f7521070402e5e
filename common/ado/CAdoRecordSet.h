// The rows of one statement on a CAdoConnection, read whole when it opens
// (a static cursor): moving, counting, reading and describing fields by
// index or by name (without regard to case), editing rows of one table,
// searching, bookmarks, filters, sorts, long fields, copies, and saving as
// XML. Every method reports failure by its return value; none throws.
//
// The one notice a record set gives (reading text from a set that is not
// open) goes to the handler installed with SetNotifier, never to a modal
// box: the server reads on its receive threads.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/ado/AdoVariant.h"
#include "common/ado/CAdoConnection.h"

// A device-independent bitmap read from a long field holding a BMP file.
struct AdoBitmap {
  int width = 0;
  int height = 0;  // negative: rows top-down, as in the file
  int bitsPerPixel = 0;
  std::string file;  // the whole checked BMP file
};

// Cursor options of Supports.
constexpr long adHoldRecords = 0x100, adMovePrevious = 0x200, adBookmark = 0x2000, adApproxPosition = 0x4000,
               adUpdateBatch = 0x10000, adResync = 0x20000, adNotify = 0x40000, adFind = 0x80000,
               adSeek = 0x400000, adIndex = 0x800000, adAddNew = 0x1000400, adDelete = 0x1000800,
               adUpdate = 0x1008000;

class CAdoRecordSet {
 public:
  using Notifier = std::function<void(const std::string& text, const std::string& caption)>;
  static void SetNotifier(Notifier notifier);

  CAdoRecordSet();
  explicit CAdoRecordSet(CAdoConnection* connection);
  virtual ~CAdoRecordSet();
  CAdoRecordSet(const CAdoRecordSet&) = delete;
  CAdoRecordSet& operator=(const CAdoRecordSet&) = delete;

  void SetConnection(CAdoConnection* connection) { m_connection = connection; }
  void Release();

  // Opening and closing. A statement without rows (UPDATE, DELETE) returns
  // true and leaves the set closed.
  bool Open(const std::string& sql, long options = adCmdText, long cursorType = adOpenStatic,
            long lockType = adLockOptimistic);
  // The same with values bound to the statement's `?` in order.
  bool Open(const std::string& sql, const std::vector<AdoValue>& params);
  void Close();
  bool IsOpen() const;
  long GetState() const;
  long GetStatus() const;
  AdoRecordsetPtr& GetRecordset() { return m_recordset; }
  std::string GetLastError() const;

  // Cursor.
  bool IsEOF() const;
  bool IsBOF() const;
  bool MoveFirst();
  bool MoveLast();
  bool MoveNext();
  bool MovePrevious();
  bool Move(long count, const AdoValue& startBookmark = AdoValue());
  long GetAbsolutePosition() const;
  bool SetAbsolutePosition(long position);
  long GetAbsolutePage() const;
  bool SetAbsolutePage(long page);
  long GetPageCount() const;
  long GetPageSize() const;
  bool SetPageSize(long size);
  long GetRecordCount();

  // Field descriptions.
  const std::vector<db::Column>* GetFields() const;
  long GetFieldsCount() const;
  std::optional<db::Column> GetField(long index) const;
  std::optional<db::Column> GetField(const std::string& name) const;
  long GetFieldActualSize(long index) const;
  long GetFieldActualSize(const std::string& name) const;
  long GetFieldAttributes(long index) const;
  long GetFieldAttributes(const std::string& name) const;
  long GetFieldDefinedSize(long index) const;
  long GetFieldDefinedSize(const std::string& name) const;
  std::string GetFieldName(long index) const;
  long GetFieldType(long index) const;
  long GetFieldType(const std::string& name) const;
  bool IsFieldNull(long index) const;
  bool IsFieldNull(const std::string& name) const;

  // Field readers.
  bool GetFieldString(long index, std::string& out);
  bool GetFieldString(const std::string& name, std::string& out);
  bool GetFieldLong(long index, long& out) const;
  bool GetFieldLong(const std::string& name, long& out) const;
  bool GetFieldInt(long index, int& out) const;
  bool GetFieldInt(const std::string& name, int& out) const;
  bool GetFieldShort(long index, int16_t& out) const;
  bool GetFieldShort(const std::string& name, int16_t& out) const;
  bool GetFieldByte(long index, uint8_t& out) const;
  bool GetFieldByte(const std::string& name, uint8_t& out) const;
  bool GetFieldBool(long index, bool& out) const;
  bool GetFieldBool(const std::string& name, bool& out) const;
  bool GetFieldDouble(long index, double& out) const;
  bool GetFieldDouble(const std::string& name, double& out) const;
  bool GetFieldCurrency(long index, AdoCurrency& out) const;
  bool GetFieldCurrency(const std::string& name, AdoCurrency& out) const;
  bool GetFieldDate(long index, AdoDate& out) const;
  bool GetFieldDate(const std::string& name, AdoDate& out) const;
  bool GetFieldDword(long index, uint32_t& out) const;
  bool GetFieldDword(const std::string& name, uint32_t& out) const;
  bool GetFieldFloat(long index, float& out) const;
  bool GetFieldFloat(const std::string& name, float& out) const;
  // The value as it is; false without a current row or such a column.
  bool GetFieldValue(long index, AdoValue& out) const;
  bool GetFieldValue(const std::string& name, AdoValue& out) const;

  // Changing rows (a set of one table with an integer key).
  bool AddNew();
  bool Update();
  bool CancelUpdate();
  long GetEditMode() const;
  bool Delete(long affect = 1);
  bool UpdateBatch(long affect = 3);
  bool CancelBatch(long affect = 3);
  bool Requery(long options = -1);
  bool Resync(long affect = 3, long resyncValues = 2);
  bool Cancel();

  // Field writers.
  bool PutFieldValue(long index, const AdoValue& v);
  bool PutFieldValue(const std::string& name, const AdoValue& v);
  bool PutFieldByte(long index, uint8_t v) { return PutFieldValue(index, AdoValue::Ui1(v)); }
  bool PutFieldByte(const std::string& name, uint8_t v) { return PutFieldValue(name, AdoValue::Ui1(v)); }
  bool PutFieldShort(long index, int16_t v) { return PutFieldValue(index, AdoValue::I2(v)); }
  bool PutFieldShort(const std::string& name, int16_t v) { return PutFieldValue(name, AdoValue::I2(v)); }
  bool PutFieldLong(long index, int32_t v) { return PutFieldValue(index, AdoValue::I4(v)); }
  bool PutFieldLong(const std::string& name, int32_t v) { return PutFieldValue(name, AdoValue::I4(v)); }
  bool PutFieldInt(long index, int32_t v) { return PutFieldValue(index, AdoValue::I4(v)); }
  bool PutFieldInt(const std::string& name, int32_t v) { return PutFieldValue(name, AdoValue::I4(v)); }
  bool PutFieldDword(long index, uint32_t v) { return PutFieldValue(index, AdoValue::Ui4(v)); }
  bool PutFieldDword(const std::string& name, uint32_t v) { return PutFieldValue(name, AdoValue::Ui4(v)); }
  bool PutFieldFloat(long index, float v) { return PutFieldValue(index, AdoValue::R4(v)); }
  bool PutFieldFloat(const std::string& name, float v) { return PutFieldValue(name, AdoValue::R4(v)); }
  bool PutFieldDouble(long index, double v) { return PutFieldValue(index, AdoValue::R8(v)); }
  bool PutFieldDouble(const std::string& name, double v) { return PutFieldValue(name, AdoValue::R8(v)); }
  bool PutFieldString(long index, const std::string& v);
  bool PutFieldString(const std::string& name, const std::string& v);
  bool PutFieldCurrency(long index, const AdoCurrency& v);
  bool PutFieldCurrency(const std::string& name, const AdoCurrency& v);
  bool PutFieldDate(long index, const AdoDate& v) { return PutFieldValue(index, AdoValue::Date(v.m_dt)); }
  bool PutFieldDate(const std::string& name, const AdoDate& v) {
    return PutFieldValue(name, AdoValue::Date(v.m_dt));
  }
  bool PutFieldBool(long index, bool v) { return PutFieldValue(index, AdoValue::Bool(v)); }
  bool PutFieldBool(const std::string& name, bool v) { return PutFieldValue(name, AdoValue::Bool(v)); }

  // Searching and bookmarks.
  bool Find(const std::string& criteria, long direction = adSearchForward);
  bool FindNext();
  AdoValue GetBookmark();
  bool SetBookmark(const AdoValue& bookmark);

  // Cursor options.
  bool SetCacheSize(const long& count);
  long GetCursorLocation() const;
  bool SetCursorLocation(long location);
  long GetCursorType() const;
  bool SetCursorType(long type);
  bool SetFilter(const std::string& filter);
  bool SetSort(const std::string& sort);
  long GetMaxRecords() const;
  bool SetMaxRecords(long count);
  bool Supports(long option) const;

  // Long fields (columns with the long-data bit 0x80).
  bool AppendChunk(long index, const void* bytes, long count);
  bool AppendChunk(const std::string& name, const void* bytes, long count);
  bool AppendChunkFromFile(long index, const std::string& path);
  bool AppendChunkFromFile(const std::string& name, const std::string& path);
  // Copies the field into `buffer`; false when it holds fewer than the
  // field's actual size (`capacity` bytes).
  bool GetChunk(long index, void* buffer, long capacity);
  bool GetChunk(const std::string& name, void* buffer, long capacity);
  // A long field holding a BMP file, checked whole before it is used;
  // `bitmap` is unchanged on failure.
  bool GetBitmap(long index, AdoBitmap& bitmap);
  bool GetBitmap(const std::string& name, AdoBitmap& bitmap);

  // Persistence (XML only) and copies.
  bool Save(const std::string& fileName, long format = adPersistXML);
  bool Load(const std::string& fileName);
  bool Clone(CAdoRecordSet& other);
  AdoRecordsetPtr SetRecordset(AdoRecordsetPtr recordset);
  // Binding structures to columns is not offered: both answer false.
  bool BindRecord(void* binding);
  bool AddNewBound(void* binding);

 private:
  long indexOf(const std::string& name) const;
  const AdoValue* current(long index) const;
  bool longField(long index) const;

  CAdoConnection* m_connection = nullptr;
  AdoRecordsetPtr m_recordset;
  std::string m_statement;
  std::string m_criteria;
  std::string m_saveFile;
  long m_direction = adSearchForward;
  AdoValue m_bookmark;
  long m_cursorType = adOpenStatic;
  long m_lockType = adLockOptimistic;
  long m_cursorLocation = adUseServer;
  long m_maxRecords = 0;
  long m_cacheSize = 1;
};
