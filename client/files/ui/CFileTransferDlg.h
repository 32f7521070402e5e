// The upload of a file to be sent to chosen members, with its progress
// ("上传进度"): ends accepted when the whole file is in the room's share,
// rejected when it failed or was cancelled (the partial file then goes on
// the server too).
#pragma once

#include <QDialog>
#include <string>

#include "client/files/FileRules.h"
#include "client/files/FileUpload.h"

class FilesFrame;
class QLabel;
class QProgressBar;

class CFileTransferDlg : public QDialog, private FileUpload::Events {
  Q_OBJECT
 public:
  explicit CFileTransferDlg(FilesFrame& frame, QWidget* parent = nullptr);
  ~CFileTransferDlg() override;

  // Takes the file to send; false (nothing kept) without a file connection
  // or with a name that cannot go on the wire.
  bool SetFile(const std::string& path);
  const files::WireName& Name() const { return m_name; }
  // Starts the upload (the dialog's start).
  void Begin();
  int Position() const;

 public slots:
  void reject() override;

 private:
  void UploadProgress(uint64_t sent, uint64_t total) override;
  void UploadEnded(FileUpload::Result result) override;

  FilesFrame& m_frame;
  std::string m_path;
  files::WireName m_name;
  QLabel* m_text;
  QProgressBar* m_bar;
  QLabel* m_percent;
  FileUpload m_upload;
};
