// The record set: opening, moving, counting, reading by index and by name,
// editing one table, searching, filters, sorts, bookmarks, copies, long
// fields and saving as XML.
#include <gtest/gtest.h>

#include <filesystem>

#include "AdoTestDatabase.h"
#include "common/ado/CAdoRecordSet.h"

namespace {

using AdoRecordSet = AdoTestDatabase;

TEST_F(AdoRecordSet, OpeningAndStatements) {
  CAdoRecordSet unbound;
  EXPECT_FALSE(unbound.Open("SELECT * FROM t_item"));  // no connection
  CAdoRecordSet rs(&m_connection);
  EXPECT_FALSE(rs.Open(""));  // nothing stored yet
  ASSERT_TRUE(rs.Open("SELECT * FROM t_item ORDER BY itemID"));
  EXPECT_EQ(rs.GetRecordCount(), 3);
  rs.MoveLast();
  ASSERT_TRUE(rs.Open(""));  // the stored statement again, from the first row
  std::string name;
  EXPECT_TRUE(rs.GetFieldString("name", name));
  EXPECT_EQ(name, "alpha");
  EXPECT_EQ(rs.GetCursorType(), adOpenStatic);
  // A statement without rows succeeds and leaves the set closed.
  EXPECT_TRUE(rs.Open("Update t_item Set amount =0"));
  EXPECT_FALSE(rs.IsOpen());
  EXPECT_EQ(rs.GetRecordCount(), -1);
  EXPECT_FALSE(rs.IsEOF());
  EXPECT_FALSE(rs.IsBOF());
  EXPECT_FALSE(rs.Open("SELECT nope FROM t_item"));
}

TEST_F(AdoRecordSet, EmptyResultAndClosedSetNotice) {
  std::vector<std::string> notices;
  CAdoRecordSet::SetNotifier(
      [&](const std::string& text, const std::string& caption) { notices.push_back(caption + "|" + text); });
  CAdoRecordSet rs(&m_connection);
  ASSERT_TRUE(rs.Open("SELECT * FROM t_item WHERE amount > 100"));
  EXPECT_EQ(rs.GetRecordCount(), 0);
  EXPECT_TRUE(rs.IsEOF());
  EXPECT_TRUE(rs.IsBOF());
  std::string out = "unchanged";
  EXPECT_FALSE(rs.GetFieldString("name", out));
  EXPECT_EQ(out, "unchanged");
  EXPECT_TRUE(notices.empty());

  EXPECT_FALSE(rs.Open("SELECT * FROM no_table"));
  EXPECT_FALSE(rs.GetFieldString("name", out));
  EXPECT_FALSE(rs.GetFieldString("name", out));
  ASSERT_EQ(notices.size(), 2u);  // once per call
  EXPECT_EQ(notices[0], "提示|数据库可能已经断开,\r\n请重新连接、然后重试.");
  EXPECT_EQ(out, "unchanged");
  CAdoRecordSet::SetNotifier(nullptr);
}

TEST_F(AdoRecordSet, ReadersByNameAndIndex) {
  CAdoRecordSet rs(&m_connection);
  ASSERT_TRUE(rs.Open("SELECT itemID, name, amount, price, born, note FROM t_item ORDER BY itemID"));
  std::string text = "x";
  // Column names are found without regard to case.
  EXPECT_TRUE(rs.GetFieldString("NAME", text));
  EXPECT_EQ(text, "alpha");
  EXPECT_TRUE(rs.GetFieldString("Born", text));
  EXPECT_EQ(text, "2024-05-01 00:00:00");
  EXPECT_TRUE(rs.GetFieldString(3, text));
  EXPECT_EQ(text, "1.50000000");
  EXPECT_FALSE(rs.GetFieldString(-1, text));
  EXPECT_FALSE(rs.GetFieldString(6, text));
  EXPECT_FALSE(rs.GetFieldString("missing", text));
  EXPECT_EQ(text, "1.50000000");
  float f = 9;
  EXPECT_FALSE(rs.GetFieldFloat("price", f));  // a 64-bit float is refused
  double d = 0;
  EXPECT_TRUE(rs.GetFieldDouble("price", d));
  EXPECT_EQ(d, 1.5);
  AdoDate date;
  EXPECT_TRUE(rs.GetFieldDate("born", date));
  EXPECT_EQ(date.m_status, kAdoValid);
  EXPECT_EQ(rs.GetFieldType("born"), adDate);
  EXPECT_EQ(rs.GetFieldType("note"), adLongVarWChar);
  EXPECT_EQ(rs.GetFieldName(1), "name");

  ASSERT_TRUE(rs.MoveNext());  // 'Beta': NULL date and note
  EXPECT_TRUE(rs.GetFieldString("born", text));
  EXPECT_EQ(text, "");
  EXPECT_TRUE(rs.IsFieldNull("note"));
  long n = 5;
  EXPECT_TRUE(rs.GetFieldLong("note", n));  // NULL: 0 and true
  EXPECT_EQ(n, 0);
  uint32_t dw = 7;
  EXPECT_TRUE(rs.GetFieldDword("note", dw));
  EXPECT_EQ(dw, 0u);
  EXPECT_TRUE(rs.GetFieldDate("born", date));
  EXPECT_EQ(date.m_status, kAdoNull);

  ASSERT_TRUE(rs.MoveNext());
  ASSERT_TRUE(rs.MoveNext());
  EXPECT_TRUE(rs.IsEOF());
  EXPECT_FALSE(rs.MoveNext());
  n = 5;
  EXPECT_FALSE(rs.GetFieldLong("amount", n));  // past the end: 0 and false
  EXPECT_EQ(n, 0);
  EXPECT_TRUE(rs.MovePrevious());
  EXPECT_EQ(rs.GetAbsolutePosition(), 3);
}

TEST_F(AdoRecordSet, EditingOneTable) {
  CAdoRecordSet rs(&m_connection);
  ASSERT_TRUE(rs.Open("SELECT * FROM t_item ORDER BY itemID"));
  EXPECT_TRUE(rs.CancelUpdate());  // nothing pending
  ASSERT_TRUE(rs.AddNew());
  EXPECT_EQ(rs.GetEditMode(), 2);
  EXPECT_TRUE(rs.PutFieldString("NAME", "delta"));
  EXPECT_TRUE(rs.PutFieldLong("amount", 9));
  EXPECT_TRUE(rs.PutFieldString("note", ""));  // an empty text is written as NULL
  EXPECT_FALSE(rs.PutFieldLong("nothing", 1));
  EXPECT_FALSE(rs.PutFieldCurrency("cost", AdoCurrency{5, kAdoInvalid}));
  ASSERT_TRUE(rs.Update());
  EXPECT_EQ(rs.GetEditMode(), 0);
  long key = 0;
  EXPECT_TRUE(rs.GetFieldLong("itemID", key));
  EXPECT_EQ(key, 4);
  EXPECT_EQ(rs.GetRecordCount(), 4);

  ASSERT_TRUE(rs.MoveFirst());
  EXPECT_TRUE(rs.PutFieldDouble("price", 7.25));
  EXPECT_EQ(rs.GetEditMode(), 1);
  ASSERT_TRUE(rs.Update());
  ASSERT_TRUE(rs.MoveNext());
  ASSERT_TRUE(rs.Delete());

  CAdoRecordSet check(&m_connection);
  ASSERT_TRUE(check.Open("SELECT * FROM t_item WHERE name = 'DELTA'"));  // NOCASE column
  EXPECT_EQ(check.GetRecordCount(), 1);
  EXPECT_TRUE(check.IsFieldNull("note"));
  ASSERT_TRUE(check.Open("SELECT price FROM t_item WHERE itemID = 1"));
  double price = 0;
  EXPECT_TRUE(check.GetFieldDouble("price", price));
  EXPECT_EQ(price, 7.25);
  ASSERT_TRUE(check.Open("SELECT * FROM t_item WHERE itemID = 2"));
  EXPECT_EQ(check.GetRecordCount(), 0);

  // A pending edit is dropped by Close; a set of a join or a keyless table
  // cannot be written.
  ASSERT_TRUE(rs.MoveFirst());
  EXPECT_TRUE(rs.PutFieldLong("amount", 100));
  rs.Close();
  ASSERT_TRUE(check.Open("SELECT amount FROM t_item WHERE itemID = 1"));
  long amount = 0;
  EXPECT_TRUE(check.GetFieldLong("amount", amount));
  EXPECT_EQ(amount, 3);
  ASSERT_TRUE(rs.Open("SELECT a.name, b.name AS other FROM t_item a JOIN t_item b ON a.itemID = b.itemID"));
  EXPECT_FALSE(rs.PutFieldString("name", "x"));
  EXPECT_FALSE(rs.AddNew());
  EXPECT_FALSE(rs.Supports(adAddNew));
  EXPECT_TRUE(rs.Supports(adBookmark | adFind));
}

TEST_F(AdoRecordSet, FindFilterSortAndBookmarks) {
  CAdoRecordSet rs(&m_connection);
  EXPECT_FALSE(rs.FindNext());  // no search yet
  AdoValue closedMark = rs.GetBookmark();
  EXPECT_EQ(closedMark.type, db::vt::kI4);
  EXPECT_EQ(closedMark.integer, 1);
  ASSERT_TRUE(rs.Open("SELECT * FROM t_item ORDER BY itemID"));
  EXPECT_FALSE(rs.Find(""));
  ASSERT_TRUE(rs.Find("amount > 1"));
  std::string name;
  rs.GetFieldString("name", name);
  EXPECT_EQ(name, "alpha");
  ASSERT_TRUE(rs.FindNext());
  rs.GetFieldString("name", name);
  EXPECT_EQ(name, "gamma");
  EXPECT_FALSE(rs.FindNext());
  EXPECT_TRUE(rs.IsEOF());
  ASSERT_TRUE(rs.MoveFirst());
  ASSERT_TRUE(rs.Find("name LIKE 'g*'"));
  const AdoValue mark = rs.GetBookmark();
  ASSERT_TRUE(rs.MoveFirst());
  EXPECT_FALSE(rs.SetBookmark(AdoValue()));
  EXPECT_FALSE(rs.SetBookmark(AdoValue::Null()));
  ASSERT_TRUE(rs.SetBookmark(mark));
  rs.GetFieldString("name", name);
  EXPECT_EQ(name, "gamma");
  ASSERT_TRUE(rs.Find("born = #2024-05-01#", adSearchBackward));
  rs.GetFieldString("name", name);
  EXPECT_EQ(name, "alpha");
  EXPECT_FALSE(rs.Find("nosuch = 1"));

  ASSERT_TRUE(rs.SetFilter("amount >= 2 AND name <> 'ALPHA' OR name = 'beta'"));
  EXPECT_EQ(rs.GetRecordCount(), 2);
  ASSERT_TRUE(rs.SetFilter(""));
  ASSERT_TRUE(rs.SetSort("amount DESC"));
  rs.GetFieldString("name", name);
  EXPECT_EQ(name, "alpha");  // the current row stays current
  ASSERT_TRUE(rs.MoveFirst());
  std::vector<std::string> order;
  for (; !rs.IsEOF(); rs.MoveNext()) {
    rs.GetFieldString("name", name);
    order.push_back(name);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"alpha", "gamma", "Beta"}));

  CAdoRecordSet copy;
  ASSERT_TRUE(rs.Clone(copy));
  EXPECT_EQ(copy.GetRecordCount(), 3);
  EXPECT_TRUE(rs.SetPageSize(2));
  EXPECT_EQ(rs.GetPageCount(), 2);
  EXPECT_TRUE(rs.SetAbsolutePage(2));
  EXPECT_EQ(rs.GetAbsolutePosition(), 3);
}

TEST_F(AdoRecordSet, LongFieldsAndBitmaps) {
  CAdoRecordSet rs(&m_connection);
  ASSERT_TRUE(rs.Open("SELECT itemID, picture, note, name FROM t_item WHERE itemID = 1"));
  EXPECT_FALSE(rs.AppendChunk("name", "x", 1));  // not a long field
  const std::string bytes(250, '\x5a');
  ASSERT_TRUE(rs.AppendChunk("picture", bytes.data(), 100));
  ASSERT_TRUE(rs.AppendChunk("picture", bytes.data() + 100, 150));
  ASSERT_TRUE(rs.Update());
  EXPECT_EQ(rs.GetFieldActualSize("picture"), 250);
  std::string buffer(250, '\0');
  EXPECT_FALSE(rs.GetChunk("picture", buffer.data(), 249));  // too small: refused, not overrun
  ASSERT_TRUE(rs.GetChunk("picture", buffer.data(), 250));
  EXPECT_EQ(buffer, bytes);
  AdoBitmap bitmap;
  bitmap.width = 77;
  EXPECT_FALSE(rs.GetBitmap("picture", bitmap));  // not a BMP file
  EXPECT_EQ(bitmap.width, 77);

  // A 2x2 24-bit BMP, and one whose pixel offset lies past its end.
  std::string bmp(54 + 16, '\0');
  bmp[0] = 'B', bmp[1] = 'M', bmp[10] = 54, bmp[14] = 40, bmp[18] = 2, bmp[22] = 2, bmp[26] = 1, bmp[28] = 24;
  ASSERT_TRUE(rs.PutFieldValue("picture", AdoValue::Bytes(bmp)));
  ASSERT_TRUE(rs.Update());
  ASSERT_TRUE(rs.GetBitmap("picture", bitmap));
  EXPECT_EQ(bitmap.width, 2);
  EXPECT_EQ(bitmap.bitsPerPixel, 24);
  std::string bad = bmp;
  bad[10] = static_cast<char>(200);
  ASSERT_TRUE(rs.PutFieldValue("picture", AdoValue::Bytes(bad.substr(0, 60))));
  ASSERT_TRUE(rs.Update());
  bitmap.width = 77;
  EXPECT_FALSE(rs.GetBitmap("picture", bitmap));
  EXPECT_EQ(bitmap.width, 77);
}

TEST_F(AdoRecordSet, SaveAndLoadXml) {
  CAdoRecordSet rs(&m_connection);
  ASSERT_TRUE(rs.Open("SELECT * FROM t_item ORDER BY itemID"));
  // A text with a line break and one in Chinese travel whole.
  ASSERT_TRUE(rs.PutFieldString("note", "two\r\nlines"));
  ASSERT_TRUE(rs.Update());
  ASSERT_TRUE(rs.MoveNext());
  ASSERT_TRUE(rs.PutFieldString("note", "\xbb\xe1\xd2\xe9"));
  ASSERT_TRUE(rs.Update());
  const std::string file = (m_dir / "rows.xml").string();
  EXPECT_FALSE(rs.Save(file, adPersistADTG));
  testsupport::writeFile(file, "old");
  ASSERT_TRUE(rs.Save(file + "2"));
  ASSERT_TRUE(rs.Save(file));  // a new name: the old file is replaced
  ASSERT_TRUE(rs.Save(file));  // the same name again
  CAdoRecordSet loaded;
  ASSERT_TRUE(loaded.Load(file));
  EXPECT_EQ(loaded.GetCursorType(), adOpenForwardOnly);
  EXPECT_EQ(loaded.GetRecordCount(), 3);
  std::string text;
  EXPECT_TRUE(loaded.GetFieldString("note", text));
  EXPECT_EQ(text, "two\r\nlines");
  EXPECT_TRUE(loaded.GetFieldString("born", text));
  EXPECT_EQ(text, "2024-05-01 00:00:00");
  ASSERT_TRUE(loaded.MoveNext());
  EXPECT_TRUE(loaded.GetFieldString("note", text));
  EXPECT_EQ(text, "\xbb\xe1\xd2\xe9");
  EXPECT_TRUE(loaded.IsFieldNull("born"));
  EXPECT_FALSE(loaded.PutFieldString("name", "x"));  // a loaded set is not written back
  testsupport::writeFile(file, "<Rowset><Columns>");
  EXPECT_FALSE(loaded.Load(file));
}

TEST_F(AdoRecordSet, SetRecordsetAndCacheSize) {
  CAdoRecordSet released;
  released.Release();
  EXPECT_TRUE(released.SetCacheSize(5));  // no object: nothing to set, true
  CAdoRecordSet rs(&m_connection);
  AdoRecordsetPtr rows = m_connection.Execute("SELECT name FROM t_item WHERE amount = ?", {AdoValue::I4(2)});
  ASSERT_TRUE(rows);
  EXPECT_EQ(rs.SetRecordset(rows), rows);
  std::string name;
  EXPECT_TRUE(rs.GetFieldString("name", name));
  EXPECT_EQ(name, "gamma");
  EXPECT_EQ(rs.SetRecordset(nullptr), nullptr);
  EXPECT_FALSE(rs.IsOpen());
  EXPECT_FALSE(rs.BindRecord(nullptr));
  EXPECT_FALSE(rs.AddNewBound(nullptr));
}

}  // namespace
