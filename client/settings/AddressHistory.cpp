#include "client/settings/AddressHistory.h"

#include <fstream>

#include "common/util/ProgramFolder.h"

namespace {
constexpr AddressHistory::Names kServer{"histroyIP.xml", "histroyIPxml", "histroyIP", "IP"};
constexpr AddressHistory::Names kRtsp{"histroyRtsp.xml", "histroyRtspxml", "histroyRtsp", "Rtsp"};
}  // namespace

AddressHistory::AddressHistory(const Names& names, std::string folder) : m_names(names) {
  m_path =
      folder.empty() ? ProgramFolder::Resolve(names.file) : ProgramFolder::ResolveAgainst(folder, names.file);
}

void AddressHistory::EnsureFile() {
  sys::MutexLock guard(m_lock);
  if (std::ifstream(m_path).good()) return;
  xml::XmlDocument doc;
  doc.addElem(m_names.root);
  doc.intoElem();
  doc.addElem(m_names.marker);
  doc.saveFile(m_path);
}

std::set<std::string> AddressHistory::Load() {
  sys::MutexLock guard(m_lock);
  m_addresses.clear();
  xml::XmlDocument doc;
  if (doc.loadFile(m_path) && doc.findElem() && doc.intoElem()) {
    while (doc.findElem(m_names.entry)) m_addresses.insert(doc.attrib(m_names.entry));
  }
  return m_addresses;
}

void AddressHistory::Add(const std::string& address) {
  sys::MutexLock guard(m_lock);
  if (m_addresses.count(address)) return;
  xml::XmlDocument doc;
  if (!doc.loadFile(m_path) || !doc.findElem() || !doc.intoElem() || !doc.findElem(m_names.marker)) return;
  doc.addElem(m_names.entry);
  doc.setAttrib(m_names.entry, address);
  doc.saveFile(m_path);
}

CServerAddressHistory::CServerAddressHistory(std::string folder)
    : AddressHistory(kServer, std::move(folder)) {}
CRtspAddressHistory::CRtspAddressHistory(std::string folder) : AddressHistory(kRtsp, std::move(folder)) {}
