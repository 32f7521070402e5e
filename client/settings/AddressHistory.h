// The address lists the login dialog and the network-camera dialog offer:
// histroyIP.xml (DIZ server addresses) and histroyRtsp.xml (camera stream
// addresses), in the program's folder. A file holds its root element, an
// empty marker element first, and one entry per address, the newest
// directly after the marker. Load gives the addresses in byte order.
#pragma once

#include <mutex>
#include <set>
#include <string>

#include "sys/Mutex.h"
#include "xml/XmlDocument.h"

class AddressHistory {
 public:
  struct Names {
    const char* file;
    const char* root;
    const char* marker;
    const char* entry;  // element name and its attribute's name
  };

  // `folder` holds the file (the program's folder by default).
  AddressHistory(const Names& names, std::string folder);
  AddressHistory(const AddressHistory&) = delete;
  AddressHistory& operator=(const AddressHistory&) = delete;

  const std::string& GetPath() const { return m_path; }
  // Creates the file (root and marker) when it cannot be read.
  void EnsureFile();
  // The addresses of the file, each once, in ascending byte order; empty
  // when the file cannot be loaded.
  std::set<std::string> Load();
  // Puts an address not seen by the last Load first in the file; a file
  // without its marker is not written. The file is replaced atomically.
  void Add(const std::string& address);

 private:
  Names m_names;
  std::string m_path;
  sys::Mutex m_lock;  // guards the file
  std::set<std::string> m_addresses GUARDED_BY(m_lock);
};

class CServerAddressHistory : public AddressHistory {
 public:
  explicit CServerAddressHistory(std::string folder = {});
};

class CRtspAddressHistory : public AddressHistory {
 public:
  explicit CRtspAddressHistory(std::string folder = {});
};
