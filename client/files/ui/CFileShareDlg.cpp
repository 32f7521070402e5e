#include "client/files/ui/CFileShareDlg.h"

#include <sys/stat.h>

#include <QCloseEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTimer>
#include <cstdio>

#include "client/files/FileRules.h"
#include "client/files/ui/FilesFrame.h"
#include "common/records/ControlTypes.h"
#include "common/records/ProtocolRecords.h"
#include "kernel/CZqKernel_String.h"
#include "ui/Prompter.h"

namespace {

constexpr int kCancelDownloadWaitMs = 2000;

QString q(const std::string& s) { return QString::fromStdString(s); }

// The size of a local file, or -1 when it is not there.
int64_t localSize(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return st.st_size;
}

std::string joinPath(const std::string& folder, const std::string& name) {
  return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace

CFileShareDlg::CFileShareDlg(FilesFrame& frame, QWidget* parent)
    : QDialog(parent), m_frame(frame), m_upload(frame.ShareChannel(), *this) {
  setWindowTitle("共享文件列表");
  auto* grid = new QGridLayout(this);
  m_list = new QTableWidget(0, 3, this);
  m_list->setObjectName("list");
  m_list->setHorizontalHeaderLabels({"文件名", "大小", "上传时间"});
  m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_list->setSelectionMode(QAbstractItemView::SingleSelection);
  m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_list->setShowGrid(true);
  m_list->verticalHeader()->hide();
  QFont font("Arial");
  const double dpi = screen() ? screen()->logicalDotsPerInch() : 96.0;
  font.setPixelSize(static_cast<int>(16 * dpi / 96.0));
  font.setWeight(QFont::Normal);
  m_list->setFont(font);
  connect(m_list, &QTableWidget::cellClicked, this, [this](int row, int) { SelectRow(row); });
  grid->addWidget(m_list, 0, 0, 1, 4);

  auto button = [this](const char* name, const char* text, void (CFileShareDlg::*handler)()) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(name);
    connect(b, &QPushButton::clicked, this, handler);
    return b;
  };
  auto edit = [this](const char* name) {
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    e->setReadOnly(true);
    return e;
  };
  m_folderEdit = edit("downloadPath");
  m_uploadFile = edit("uploadFile");
  m_uploadProgress = edit("uploadProgress");
  m_downloadFile = edit("downloadFile");
  m_downloadProgress = edit("downloadProgress");
  grid->addWidget(new QLabel("下载路径:", this), 1, 0);
  grid->addWidget(m_folderEdit, 1, 1, 1, 3);
  grid->addWidget(new QLabel("文件名:", this), 2, 0);
  grid->addWidget(m_uploadFile, 2, 1);
  grid->addWidget(new QLabel("上传进度 :", this), 2, 2);
  grid->addWidget(m_uploadProgress, 2, 3);
  grid->addWidget(new QLabel("文件名:", this), 3, 0);
  grid->addWidget(m_downloadFile, 3, 1);
  grid->addWidget(new QLabel("下载进度 :", this), 3, 2);
  grid->addWidget(m_downloadProgress, 3, 3);
  auto* buttons = new QGridLayout;
  buttons->addWidget(button("upload", "上传", &CFileShareDlg::OnUpload), 0, 0);
  buttons->addWidget(button("download", "下载", &CFileShareDlg::OnDownload), 0, 1);
  buttons->addWidget(button("refresh", "刷新", &CFileShareDlg::OnRefresh), 0, 2);
  buttons->addWidget(button("delete", "删除", &CFileShareDlg::OnDelete), 0, 3);
  m_cancelUpload = button("cancelUpload", "取消上传", &CFileShareDlg::OnCancelUpload);
  m_cancelDownload = button("cancelDownload", "取消下载", &CFileShareDlg::OnCancelDownload);
  buttons->addWidget(m_cancelUpload, 1, 0);
  buttons->addWidget(m_cancelDownload, 1, 1);
  buttons->addWidget(button("setPath", "设置路径", &CFileShareDlg::OnSetDownloadPath), 1, 2);
  buttons->addWidget(button("open", "打开", &CFileShareDlg::OnOpenDownloadFolder), 1, 3);
  grid->addLayout(buttons, 4, 0, 1, 4);
  m_cancelUpload->setEnabled(false);
  m_cancelDownload->setEnabled(false);
  m_folderEdit->setText(q(m_frame.DownloadPath()));
  resize(560, 420);
  fill();
  m_frame.RequestSharedFileList();
}

CFileShareDlg::~CFileShareDlg() {
  // No report of the job may reach a dialog that is going.
  m_upload.Stop();
}

void CFileShareDlg::inform(const std::string& text) { m_frame.Prompter().Inform("提示", text); }

void CFileShareDlg::setColumns() {
  const int w = width();
  m_list->setColumnWidth(0, static_cast<int>(w * 0.3036));
  m_list->setColumnWidth(1, static_cast<int>(w * 0.1619));
  m_list->setColumnWidth(2, static_cast<int>(w * 0.3643));
}

void CFileShareDlg::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  setColumns();
}

void CFileShareDlg::fill() {
  const auto files = m_frame.SharedFiles();
  m_list->setRowCount(static_cast<int>(files.size()));
  for (size_t i = 0; i < files.size(); ++i) {
    const int row = static_cast<int>(i);
    const std::string* texts[] = {&files[i].name, &files[i].sizeText, &files[i].timeText};
    for (int c = 0; c < 3; ++c) {
      auto* item = new QTableWidgetItem(q(*texts[c]));
      item->setTextAlignment(Qt::AlignCenter);
      m_list->setItem(row, c, item);
    }
  }
}

void CFileShareDlg::SharedFilesChanged() {
  if (m_frame.SharedFiles().empty()) m_busy = false;
  fill();
}

void CFileShareDlg::Progress(int step, const std::string& text) {
  switch (step) {
    case 1: {
      // The list is complete: what it shows goes to the log.
      std::string rows;
      for (const SharedFileEntry& e : m_frame.SharedFiles()) rows += " " + e.name + " " + e.sizeText;
      m_frame.Log("共享文件列表:" + rows);
      return;
    }
    case 2:
      m_busy = false;
      return;
    case 3:
      m_downloadProgress->setText(q(text));
      return;
    case 4:
      m_busy = false;
      m_downloadProgress->setText("100%");
      m_cancelDownload->setEnabled(false);
      return;
    default:
      return;
  }
}

void CFileShareDlg::SelectRow(int row) {
  const auto files = m_frame.SharedFiles();
  if (row < 0 || static_cast<size_t>(row) >= files.size()) return;
  m_selected = files[static_cast<size_t>(row)].name;
}

void CFileShareDlg::OnRefresh() { m_frame.RequestSharedFileList(); }

void CFileShareDlg::OnUpload() {
  if (m_busy || m_upload.Running()) return inform("正在操作共享文件，请稍候!");
  QPointer<CFileShareDlg> self(this);
  m_frame.Prompter().ChooseFile({ui::Prompter::FileChoice::Open, "打开", "所有文件 (*)", "", ""},
                                [self](std::string path) {
                                  if (self && !path.empty()) self->startUpload(path);
                                });
}

void CFileShareDlg::startUpload(const std::string& path) {
  if (m_busy || m_upload.Running()) return inform("正在操作共享文件，请稍候!");
  const files::WireName name = files::WireNameOf(path);
  if (m_mode == Recordings && !files::IsRecordingName(name.utf8)) return inform("录像只能上传mp4格式");
  if (name.verdict != files::NameVerdict::Ok) return inform(files::RefusalText(name.verdict));
  m_uploadName = name.utf8;
  m_uploadFile->setText(q(name.utf8));
  m_uploadProgress->clear();
  m_busy = true;
  m_upload.Start({path, name.gbk, CZqKernel_String::UTF82Ansi(m_frame.RoomName()),
                  files::UploadChunkBytes(m_frame.FileBandwidth())});
}

// The upload job's reports come on its thread; the dialog takes them on its own.
void CFileShareDlg::UploadStarted(uint64_t) {
  QMetaObject::invokeMethod(
      this, [this] { m_cancelUpload->setEnabled(true); }, Qt::QueuedConnection);
}

void CFileShareDlg::UploadProgress(uint64_t sent, uint64_t total) {
  char text[16];
  std::snprintf(text, sizeof text, "%.0f%%",
                total ? static_cast<double>(sent) * 100.0 / static_cast<double>(total) : 100.0);
  QMetaObject::invokeMethod(
      this, [this, t = std::string(text)] { m_uploadProgress->setText(q(t)); }, Qt::QueuedConnection);
}

void CFileShareDlg::UploadEnded(FileUpload::Result result) {
  QMetaObject::invokeMethod(
      this,
      [this, result] {
        m_cancelUpload->setEnabled(false);
        m_frame.Log("文件上传结束: " + m_uploadName + " " + std::string(FileUpload::ResultName(result)));
        switch (result) {
          case FileUpload::Result::Done:
            // Busy until the frame reports the upload done or the new list starts.
            m_frame.RequestSharedFileList();
            return;
          case FileUpload::Result::Cancelled:
          case FileUpload::Result::Stopped:
            m_uploadFile->clear();
            m_uploadProgress->clear();
            m_busy = false;
            return;
          default:
            m_busy = false;
            return;
        }
      },
      Qt::QueuedConnection);
}

void CFileShareDlg::OnDownload() {
  if (m_busy) return inform("正在操作共享文件，请稍候!");
  if (m_selected.empty()) return inform("请选择文件");
  m_busy = true;
  const std::string folder = m_frame.DownloadPath();
  if (!folder.empty()) return download(folder);
  QPointer<CFileShareDlg> self(this);
  m_frame.Prompter().ChooseFolder("选择一个文件夹作为保存路径", [self](std::string chosen) {
    if (!self) return;
    if (chosen.empty()) {
      self->m_busy = false;
      return;
    }
    self->download(chosen);
  });
}

void CFileShareDlg::download(const std::string& folder) {
  const std::string name = m_selected;
  const std::string local = joinPath(folder, name);
  const int64_t size = localSize(local);
  if (size >= 0) {
    for (const SharedFileEntry& e : m_frame.SharedFiles())
      if (e.name == name && e.size == static_cast<uint64_t>(size)) {
        m_busy = false;
        if (m_mode == Recordings)
          m_frame.PlayRecording(local);
        else
          inform("已经有此文件");
        return;
      }
  }
  m_frame.SetDownloadPath(folder);
  m_folderEdit->setText(q(folder));
  m_downloadFolder = folder;
  m_downloadName = name;
  m_cancelDownload->setEnabled(true);
  m_downloadFile->setText(q(name));
  m_downloadProgress->clear();
  m_frame.QueueDownload(folder, name);
  m_selected.clear();
}

void CFileShareDlg::OnDelete() {
  if (m_busy) return inform("正在操作共享文件，请稍候!");
  if (m_selected.empty()) return inform("请选择文件");
  if (CZqKernel_String::UTF82Ansi(m_selected).size() >= files::kNameLimit) {
    m_selected.clear();
    return inform("文件名不能大于100个字符");
  }
  if (!m_frame.IsChairman()) return inform("不是主席权限，不能删除文件");
  QPointer<CFileShareDlg> self(this);
  const std::string name = m_selected;
  m_frame.Prompter().Ask("提示", "是否确定删除" + name, [self, name](bool yes) {
    if (!self || !yes) return;
    self->m_busy = true;
    FilePacket del(FileOp::Delete);
    SetNameUtf8(del.fileName, name);
    SetNameUtf8(del.roomName, self->m_frame.RoomName());
    self->m_frame.SendFileRecord(Bytes(del));
    self->m_selected.clear();
    self->m_frame.RequestSharedFileList();
  });
}

void CFileShareDlg::OnCancelUpload() {
  QPointer<CFileShareDlg> self(this);
  m_frame.Prompter().Ask("提示", "是否同意取消上传", [self](bool yes) {
    if (!self || !yes) return;
    // The job deletes the partial file on the server after its last chunk.
    self->m_upload.Cancel();
    self->m_cancelUpload->setEnabled(false);
    self->m_busy = false;
    self->m_uploadFile->clear();
    self->m_uploadProgress->clear();
  });
}

void CFileShareDlg::OnCancelDownload() {
  QPointer<CFileShareDlg> self(this);
  m_frame.Prompter().Ask("提示", "是否同意取消下载", [self](bool yes) {
    if (!self || !yes) return;
    self->m_frame.CancelDownload();
    self->m_cancelDownload->setEnabled(false);
    self->m_busy = false;
    QTimer::singleShot(kCancelDownloadWaitMs, self, [self] {
      if (!self) return;
      self->m_downloadFile->clear();
      self->m_downloadProgress->clear();
      // What arrived stays as ".part"; the recording player opens it.
      const std::string partial = files::PartialName(joinPath(self->m_downloadFolder, self->m_downloadName));
      if (self->m_mode == Recordings && files::IsRecordingName(self->m_downloadName) &&
          localSize(partial) >= 0)
        self->m_frame.PlayRecording(partial);
    });
  });
}

void CFileShareDlg::OnSetDownloadPath() {
  QPointer<CFileShareDlg> self(this);
  m_frame.Prompter().ChooseFolder("选择一个文件夹作为保存路径", [self](std::string folder) {
    if (!self || folder.empty()) return;
    self->m_folderEdit->setText(q(folder));
    self->m_frame.SetDownloadPath(folder);
  });
}

void CFileShareDlg::OnOpenDownloadFolder() {
  const std::string folder = m_folderEdit->text().toStdString();
  if (folder.empty()) return inform("请先设置下载路径");
  m_frame.OpenFolder(folder);
}

void CFileShareDlg::closeEvent(QCloseEvent* event) {
  if (m_cancelDownload->isEnabled()) {
    m_frame.CancelDownload();
    m_busy = false;
  }
  if (m_upload.Running()) {
    // Closing ends the upload: its partial file goes on the server too.
    m_upload.Cancel();
    m_busy = false;
  }
  m_cancelUpload->setEnabled(false);
  m_cancelDownload->setEnabled(false);
  for (QLineEdit* e : {m_uploadFile, m_downloadFile, m_uploadProgress, m_downloadProgress}) e->clear();
  // The upload ends by itself after the chunk under way (the dialog is
  // only hidden); its end report still comes here.
  event->ignore();
  hide();
}
