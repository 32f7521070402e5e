// The document view's rules without windows: the document types by exact
// extension, the file dialogs' filters, the zoom entries and the texts the
// view and its converter thread show.
#pragma once

#include <string>
#include <string_view>

namespace documents {

enum class DocType { None, Word, Pdf, Excel, PowerPoint, Jpeg, Gif, Bmp };

// By exact, case-sensitive comparison of the whole extension ("Docx" is
// no type).
DocType TypeOf(std::string_view extension);
// The extension of a path's file name, without the dot ("" without one).
std::string ExtensionOf(std::string_view path);
std::string FileNameOf(std::string_view path);
bool IsOfficeOrPdf(DocType type);
bool IsPicture(DocType type);

// The file dialogs' filters, MFC's "text|patterns|" form, and the same as
// a Qt file dialog takes it ("text;;text").
inline constexpr const char* kAllFilter =
    "All Files (*.*)|*.*|PDF 文件(*.pdf)|*.pdf|Word 文件(*.doc *.docx)|*.doc;*.docx|PowerPoint 文件(*.ppt "
    "*.pptx)|*.ppt;*.pptx|EXCEL文件(*.xls "
    "*.xlsx)|*.xls;*.xlsx|JPG(*.jpg)|*.jpg|BMP(*.bmp)|*.bmp|GIF(*.gif)|*."
    "gif|";
inline constexpr const char* kWordFilter = "Word 文件(*.doc *.docx)|*.doc;*.docx|";
inline constexpr const char* kPowerPointFilter = "PowerPoint 文件(*.ppt *.pptx)|*.ppt;*.pptx|";
inline constexpr const char* kExcelFilter = "EXCEL文件(*.xls *.xlsx)|*.xls;*.xlsx|";
inline constexpr const char* kTwoWordFilter = "Word 文件(*.doc)|*.doc|Word 文件(*.docx)|*.docx|";
inline constexpr const char* kPictureFilter = "JPG(*.jpg)|*.jpg|BMP(*.bmp)|*.bmp|GIF(*.gif)|*.gif|";
std::string QtFilter(std::string_view mfcFilter);

// The margin around a page drawn on a screen `screenWidth` wide for a page
// `imageWidth` wide (wider screens take the 3840 row).
int PageMargin(int screenWidth, int imageWidth);

// Texts.
inline constexpr const char* kUnsupported =
    "系统不支持该格式的文件，目前支持PPT、WORD、PDF、EXCEL、JPG、GIF、BMP 格式";
inline constexpr const char* kChooseByMenu = "请按右键菜单进行选择文档选择";
inline constexpr const char* kNoWord = "Word打开错误，请安装office或WPS";
inline constexpr const char* kNoPowerPoint = "PowerPoint打开错误，请安装office或WPS";
inline constexpr const char* kNoExcel = "打开EXCEL错误，请安装office或WPS ";
inline constexpr const char* kBadPdf = "PDF文件打不开";
inline constexpr const char* kCannotOpen = "文件打不开: ";
inline constexpr const char* kTimedOut = "文件转换超时: ";
inline constexpr const char* kWarning = "警告";
inline constexpr const char* kNote = "提示";
// "总共 N页, 现在第M页 文件名: name" as far as the counts go.
std::string PageStatus(int pageCount, int currentPage, const std::string& displayName);
std::string OpeningMessage(const std::string& name);
std::string FileNameMessage(const std::string& name);

}  // namespace documents
