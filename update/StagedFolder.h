// Replacing a program folder whole or not at all. Beside the folder, in its
// parent, the updater builds a staging copy (directories made anew,
// unchanged files as hard links, symbolic links as links) and a downloads
// folder. Each downloaded file is written to downloads/<name>.upg, checked,
// then renamed into the staging copy in place of the entry of that name
// (a symbolic link there is replaced, never written through). One
// renameat2(RENAME_EXCHANGE) then swaps the staging copy and the folder, and
// the old tree, now at the staging path, is removed.
//
// At every moment the folder is wholly the old one or wholly the new one. A
// run that dies leaves at most the staging and downloads folders, which the
// next run removes before anything else (Open does). Open also takes an
// exclusive lock on the parent, so two updaters never share them.
#pragma once

#include <string>

class StagedFolder {
 public:
  // `folder`: absolute, without a trailing slash.
  explicit StagedFolder(std::string folder);
  ~StagedFolder();
  StagedFolder(const StagedFolder&) = delete;
  StagedFolder& operator=(const StagedFolder&) = delete;

  // Locks the parent and removes what an interrupted run left. False with
  // `*error` when another updater holds the lock or the parent is unusable.
  bool Open(std::string* error);
  // Makes the staging copy and the downloads folder. False with `*error`
  // (an unwritable parent, for one); nothing is left behind then.
  bool Prepare(std::string* error);
  // Creates downloads/<name>.upg for writing (mode 0600 until committed);
  // -1 with `*error`.
  int CreateDownload(const std::string& name, std::string* error);
  // Flushes and closes `fd`, gives the file its mode (the replaced file's,
  // else 0755 for an ELF file and 0644 for any other) and renames it over
  // staging/<name>. False with `*error`; `fd` is closed either way.
  bool Commit(const std::string& name, int fd, std::string* error);
  // Swaps the staging copy in. False with `*error` when the system refuses:
  // the folder is then unchanged.
  bool Exchange(std::string* error);
  // After the exchange: removes the old tree and the downloads folder.
  bool Finish(std::string* error);
  // Removes the staging copy and the downloads folder (a failed or
  // cancelled update).
  void Abandon();

  const std::string& Folder() const { return m_folder; }
  std::string StagingPath() const { return m_parent + "/" + m_stagingName; }
  std::string DownloadsPath() const { return m_parent + "/" + m_downloadsName; }

 private:
  bool removeLeftovers(std::string* error);

  std::string m_folder, m_parent, m_name;
  std::string m_stagingName, m_downloadsName;
  int m_parentFd = -1;  // holds the lock
  int m_stagingFd = -1;
  int m_downloadsFd = -1;
  unsigned m_folderMode = 0755;  // the folder's, given to the staging copy at the exchange
  bool m_exchanged = false;
};
