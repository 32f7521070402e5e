#include "client/files/ui/CFileTransferDlg.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "client/files/ui/FilesFrame.h"
#include "kernel/CZqKernel_String.h"

CFileTransferDlg::CFileTransferDlg(FilesFrame& frame, QWidget* parent)
    : QDialog(parent), m_frame(frame), m_upload(frame.ShareChannel(), *this) {
  setWindowTitle("上传进度");
  auto* box = new QVBoxLayout(this);
  m_text = new QLabel(this);
  m_bar = new QProgressBar(this);
  m_bar->setRange(0, 100);
  m_bar->setValue(0);
  m_bar->setTextVisible(false);
  m_percent = new QLabel("0%", this);
  m_percent->setObjectName("percent");
  auto* cancel = new QPushButton("取消", this);
  cancel->setObjectName("cancel");
  connect(cancel, &QPushButton::clicked, this, &CFileTransferDlg::reject);
  box->addWidget(m_text);
  box->addWidget(m_bar);
  box->addWidget(m_percent);
  box->addWidget(cancel, 0, Qt::AlignRight);
  resize(380, 140);
}

CFileTransferDlg::~CFileTransferDlg() { m_upload.Stop(); }

bool CFileTransferDlg::SetFile(const std::string& path) {
  if (!m_frame.HasFileChannel()) return false;
  const files::WireName name = files::WireNameOf(path);
  if (name.verdict != files::NameVerdict::Ok) return false;
  m_path = path;
  m_name = name;
  return true;
}

void CFileTransferDlg::Begin() {
  m_text->setText(QString::fromStdString("正在上传：" + m_name.utf8));
  m_upload.Start({m_path, m_name.gbk, CZqKernel_String::UTF82Ansi(m_frame.RoomName()),
                  files::UploadChunkBytes(m_frame.FileBandwidth())});
}

int CFileTransferDlg::Position() const { return m_bar->value(); }

void CFileTransferDlg::reject() {
  // The job deletes the partial file on the server before it ends.
  m_upload.Cancel();
  QDialog::reject();
}

void CFileTransferDlg::UploadProgress(uint64_t sent, uint64_t total) {
  const int percent = total ? static_cast<int>(std::min<uint64_t>(sent * 100 / total, 100)) : 100;
  QMetaObject::invokeMethod(
      this,
      [this, percent] {
        m_bar->setValue(percent);
        m_percent->setText(QString("%1%").arg(percent));
      },
      Qt::QueuedConnection);
}

void CFileTransferDlg::UploadEnded(FileUpload::Result result) {
  QMetaObject::invokeMethod(
      this,
      [this, result] {
        if (result == FileUpload::Result::Done)
          accept();
        else if (isVisible())
          QDialog::reject();  // failed: nothing to cancel
      },
      Qt::QueuedConnection);
}
