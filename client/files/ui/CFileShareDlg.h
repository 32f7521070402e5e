// The room's shared files on the DIZ: the list with its size and upload
// time, upload (on the upload job's thread), download through the frame's
// batch queue into the download folder, deletion (the chairman's), the
// cancels, the download folder and opening it. In recordings mode only
// ".mp4" files are listed and uploaded, and a recording already on the
// computer opens in the player. Kept by the frame and only hidden when
// closed.
#pragma once

#include <QDialog>
#include <memory>
#include <string>

#include "client/files/FileUpload.h"

class FilesFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

class CFileShareDlg : public QDialog, private FileUpload::Events {
  Q_OBJECT
 public:
  enum Mode { Files = 0, Recordings = 1 };

  explicit CFileShareDlg(FilesFrame& frame, QWidget* parent = nullptr);
  ~CFileShareDlg() override;

  // Set by the frame before the dialog is shown again.
  void SetMode(Mode mode) { m_mode = mode; }
  Mode GetMode() const { return m_mode; }
  // The frame's list changed (a new list starts empty: that ends the busy
  // state).
  void SharedFilesChanged();
  // The file handler's steps: 2 upload acknowledged, 3 download progress
  // ("42%"), 4 download done (the path).
  void Progress(int step, const std::string& text);

  // The handlers, as the buttons call them.
  void OnUpload();
  void OnDownload();
  void OnRefresh();
  void OnDelete();
  void OnCancelUpload();
  void OnCancelDownload();
  void OnSetDownloadPath();
  void OnOpenDownloadFolder();
  void SelectRow(int row);

  bool Busy() const { return m_busy; }
  const std::string& SelectedName() const { return m_selected; }
  QTableWidget* List() const { return m_list; }
  bool Uploading() const { return m_upload.Running(); }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void reject() override { close(); }

 private:
  void UploadStarted(uint64_t total) override;
  void UploadProgress(uint64_t sent, uint64_t total) override;
  void UploadEnded(FileUpload::Result result) override;
  void startUpload(const std::string& path);
  void download(const std::string& folder);
  void inform(const std::string& text);
  void setColumns();
  void fill();

  FilesFrame& m_frame;
  Mode m_mode = Files;
  QTableWidget* m_list;
  std::string m_selected;
  bool m_busy = false;
  std::string m_uploadName, m_downloadFolder, m_downloadName;
  QPushButton *m_cancelUpload, *m_cancelDownload;
  QLineEdit *m_folderEdit, *m_uploadFile, *m_uploadProgress, *m_downloadFile, *m_downloadProgress;
  FileUpload m_upload;
};
