// The XML document layer: position, attributes, data, adding and removing,
// and the code page 936 form on the wire and in files.
#include <gtest/gtest.h>

#include "support/TestSupport.h"
#include "xml/XmlDocument.h"

namespace {

// 会议室 in UTF-8 and in GBK.
const std::string kRoomUtf8 = "\xE4\xBC\x9A\xE8\xAE\xAE\xE5\xAE\xA4";
const std::string kRoomGbk = "\xBB\xE1\xD2\xE9\xCA\xD2";

TEST(XmlDocument, WalksNestedElementsAndReadsMissingAttributesAsEmpty) {
  xml::XmlDocument d;
  ASSERT_TRUE(
      d.setText("<Vote><VoteMessage id=\"4\" MSG=\"q\"><voteNode id=\"1\"><userNode username=\"a\"/>"
                "<userNode username=\"b\"/></voteNode><voteNode id=\"2\"/></VoteMessage>"
                "<Other/><VoteMessage id=\"5\"/></Vote>"));
  ASSERT_TRUE(d.findElem());
  EXPECT_EQ(d.elemName(), "Vote");
  EXPECT_FALSE(d.findElem());  // one top-level element
  ASSERT_TRUE(d.intoElem());
  ASSERT_TRUE(d.findElem("VoteMessage"));
  EXPECT_EQ(d.attrib("id"), "4");
  EXPECT_FALSE(d.hasAttrib("status"));
  EXPECT_EQ(d.attrib("status"), "");
  ASSERT_TRUE(d.findChildElem("voteNode"));
  EXPECT_EQ(d.childAttrib("id"), "1");
  ASSERT_TRUE(d.intoElem());  // into the first voteNode
  std::string users;
  while (d.findChildElem("userNode")) users += d.childAttrib("username");
  EXPECT_EQ(users, "ab");
  ASSERT_TRUE(d.outOfElem());  // back at VoteMessage, the voteNode is the current child
  EXPECT_EQ(d.elemName(), "VoteMessage");
  ASSERT_TRUE(d.findChildElem("voteNode"));
  EXPECT_EQ(d.childAttrib("id"), "2");
  EXPECT_FALSE(d.findChildElem("voteNode"));
  ASSERT_TRUE(d.findElem("VoteMessage"));  // skips <Other/>
  EXPECT_EQ(d.attrib("id"), "5");
  EXPECT_FALSE(d.findElem("VoteMessage"));
  ASSERT_TRUE(d.outOfElem());
  EXPECT_FALSE(d.outOfElem());  // at the top
}

TEST(XmlDocument, BuildsInsertsAfterCurrentAndRemoves) {
  xml::XmlDocument d;
  ASSERT_TRUE(d.addElem("histroyIPxml"));
  EXPECT_FALSE(d.addElem("second"));  // one root only
  ASSERT_TRUE(d.addChildElem("histroyIP"));
  ASSERT_TRUE(d.addChildElem("IP"));
  ASSERT_TRUE(d.setChildAttrib("IP", "10.0.0.9"));
  // The newest entry goes directly after the marker.
  d.resetChildPos();
  ASSERT_TRUE(d.findChildElem("histroyIP"));
  ASSERT_TRUE(d.addChildElem("IP"));
  ASSERT_TRUE(d.setChildAttrib("IP", "10.0.0.10"));
  EXPECT_EQ(d.text(), "<histroyIPxml><histroyIP/><IP IP=\"10.0.0.10\"/><IP IP=\"10.0.0.9\"/></histroyIPxml>");

  ASSERT_TRUE(d.intoElem());  // the current child 10.0.0.10 becomes current
  EXPECT_EQ(d.attrib("IP"), "10.0.0.10");
  ASSERT_TRUE(d.removeElem());
  EXPECT_EQ(d.elemName(), "histroyIP");  // the element before it
  ASSERT_TRUE(d.addElem("IP", "data"));
  EXPECT_EQ(d.data(), "data");
  ASSERT_TRUE(d.setData("other"));
  d.outOfElem();
  EXPECT_EQ(d.text(), "<histroyIPxml><histroyIP/><IP>other</IP><IP IP=\"10.0.0.9\"/></histroyIPxml>");
  d.resetChildPos();
  while (d.findChildElem()) {
  }
  ASSERT_TRUE(d.findChildElem() == false);
  d.resetChildPos();
  d.findChildElem("histroyIP");
  d.findChildElem();
  ASSERT_TRUE(d.removeChildElem());
  EXPECT_EQ(d.childName(), "histroyIP");
  EXPECT_EQ(d.text(), "<histroyIPxml><histroyIP/><IP IP=\"10.0.0.9\"/></histroyIPxml>");
}

TEST(XmlDocument, OperationsWithoutAPositionFailSoftly) {
  xml::XmlDocument d;
  EXPECT_TRUE(d.empty());
  EXPECT_FALSE(d.intoElem());
  EXPECT_FALSE(d.setAttrib("a", "b"));
  EXPECT_FALSE(d.addChildElem("x"));
  EXPECT_FALSE(d.removeElem());
  EXPECT_FALSE(d.removeChildElem());
  EXPECT_EQ(d.attrib("a"), "");
  EXPECT_EQ(d.data(), "");
  EXPECT_FALSE(d.setText("<a><b></a>"));
  EXPECT_TRUE(d.empty());
  EXPECT_FALSE(d.setText(""));
  EXPECT_FALSE(d.findElem());
}

TEST(XmlDocument, EscapesAndLineBreaksComeBackUnchanged) {
  const std::string value = "a<b>&\"c'\r\nd\te";
  xml::XmlDocument d;
  d.addElem("r");
  d.setAttrib("v", value);
  d.setData(value);
  xml::XmlDocument back;
  ASSERT_TRUE(back.setText(d.text()));
  ASSERT_TRUE(back.findElem("r"));
  EXPECT_EQ(back.attrib("v"), value);
  EXPECT_EQ(back.data(), value);
  // Entities written by other producers.
  ASSERT_TRUE(back.setText("<r v=\"&lt;&amp;&gt;&quot;&apos;&#x4F1A;\"/>"));
  back.findElem();
  EXPECT_EQ(back.attrib("v"), "<&>\"'\xE4\xBC\x9A");
}

TEST(XmlDocument, WireTextIsCodePage936) {
  xml::XmlDocument d;
  d.addElem("ConfContent");
  d.addChildElem("ConfContentNode");
  d.setChildAttrib("roomName", kRoomUtf8);
  EXPECT_EQ(d.wireText(), "<ConfContent><ConfContentNode roomName=\"" + kRoomGbk + "\"/></ConfContent>");

  xml::XmlDocument back;
  ASSERT_TRUE(
      back.setWireText("<ConfContent><ConfContentNode roomName=\"" + kRoomGbk + "\"/></ConfContent>"));
  back.findElem();
  back.findChildElem("ConfContentNode");
  EXPECT_EQ(back.childAttrib("roomName"), kRoomUtf8);
  // A character without a GBK form travels as a character reference.
  xml::XmlDocument emoji;
  emoji.addElem("r");
  emoji.setAttrib("v", kRoomUtf8 + "\xF0\x9F\x98\x80");
  EXPECT_EQ(emoji.wireText(), "<r v=\"" + kRoomGbk + "&#128512;\"/>");
  ASSERT_TRUE(back.setWireText(emoji.wireText()));
  back.findElem("r");
  EXPECT_EQ(back.attrib("v"), kRoomUtf8 + "\xF0\x9F\x98\x80");
  // A text that is not code page 936 is refused as a whole.
  EXPECT_FALSE(back.setWireText("<a v=\"\xFF\xFF\"/>"));
  EXPECT_TRUE(back.empty());
}

TEST(XmlDocument, FilesAreSavedInCodePage936AndReplacedWhole) {
  testsupport::TempDir dir;
  const std::string path = (dir.path() / "histroyIP.xml").string();
  xml::XmlDocument d;
  d.addElem("histroyIPxml");
  d.addChildElem("IP");
  d.setChildAttrib("IP", kRoomUtf8);
  ASSERT_TRUE(d.saveFile(path));
  std::string bytes = testsupport::readFile(path);
  EXPECT_NE(bytes.find(kRoomGbk), std::string::npos);
  EXPECT_EQ(bytes.find(kRoomUtf8), std::string::npos);

  xml::XmlDocument back;
  ASSERT_TRUE(back.loadFile(path));
  back.findElem("histroyIPxml");
  back.findChildElem("IP");
  EXPECT_EQ(back.childAttrib("IP"), kRoomUtf8);
  // No temporary file stays behind; a file in a missing folder is not written.
  size_t files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.path())) files += e.is_regular_file();
  EXPECT_EQ(files, 1u);
  EXPECT_FALSE(d.saveFile((dir.path() / "missing" / "x.xml").string()));
  EXPECT_FALSE(back.loadFile((dir.path() / "none.xml").string()));
  EXPECT_TRUE(back.empty());
}

}  // namespace
