// The client's settings, held in memory and in Client.ini, section "Client"
// (keys, defaults and formats as the client has always used them, spelling
// included: "imageHeigth", "hardrwareAC", "protocal", "bannerSpeex" ...).
// One getter and one setter per key; setters write the file at once. The
// keys of the first group are loaded by LoadFromIni and kept in memory, the
// others are read from the file at every call.
//
// Texts are UTF-8 in memory and code page 936 in the file. The saved login
// password is never in the file in clear: it is protected for the user
// (DataProtection) and stored as Base64. An older file's value, Base64
// applied twice, is still read and then stored protected.
//
// Thread use: setters run on the window thread; getters may be called from
// any thread (the values in memory are guarded, file reads are whole-file
// reads).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "common/util/CIniFile.h"
#include "secret/DataProtection.h"
#include "sys/Mutex.h"

class CClientSettings {
 public:
  static constexpr std::string_view kSection = "Client";
  static constexpr int kFilePort = 7206;
  static constexpr int kReservedPort = 60500;

  // Client.ini in the program's folder, the password protected with the
  // user's key (keyring or key file).
  CClientSettings();
  // A settings file at `iniPath` and a protection of the caller's.
  CClientSettings(std::string iniPath, std::unique_ptr<secret::DataProtection> protection);
  ~CClientSettings();
  CClientSettings(const CClientSettings&) = delete;
  CClientSettings& operator=(const CClientSettings&) = delete;

  const std::string& GetPath() const { return m_ini.GetPath(); }

  // Reads the keys kept in memory and writes each back. A key missing from
  // the file keeps its default (and the default is written), so a first
  // start without Client.ini has working ports and camera size.
  void LoadFromIni();

  // --- Kept in memory.
  std::string GetUserName() const { return Text("username"); }
  void SetUserName(std::string_view v) { SetText("username", v); }
  std::string GetServerIp() const { return Text("ip"); }
  // Stores the resolved dotted IPv4 address (empty when it does not resolve).
  void SetServerIp(std::string_view hostOrAddress);
  int GetImageWidth() const { return Num("imageWidth"); }
  void SetImageWidth(int v) { SetNum("imageWidth", v); }
  int GetImageHeight() const { return Num("imageHeigth"); }
  void SetImageHeight(int v) { SetNum("imageHeigth", v); }
  int GetGroup() const { return Num("group"); }
  void SetGroup(int v) { SetNum("group", v); }
  int GetVideoDeviceId() const { return Num("videodeviceID"); }
  void SetVideoDeviceId(int v) { SetNum("videodeviceID", v); }
  int GetAudioInputDeviceId() const { return Num("audioInputdeviceID"); }
  void SetAudioInputDeviceId(int v) { SetNum("audioInputdeviceID", v); }
  int GetAudioOutputDeviceId() const { return Num("audioOutputdeviceID"); }
  void SetAudioOutputDeviceId(int v) { SetNum("audioOutputdeviceID", v); }
  int GetVideoFps() const { return Num("fps"); }
  void SetVideoFps(int v) { SetNum("fps", v); }
  int GetVideoBps() const { return Num("bps"); }
  void SetVideoBps(int v) { SetNum("bps", v); }
  int GetControlPort() const { return Num("controlPort"); }
  int GetAudioPort() const { return Num("audioPort"); }
  int GetVideoPort() const { return Num("videoPort"); }
  int GetFilePort() const { return kFilePort; }
  int GetReservedPort() const { return kReservedPort; }
  std::string GetAudioCodec() const { return Text("audioCodec"); }
  void SetAudioCodec(std::string_view v) { SetText("audioCodec", v); }
  std::string GetVideoCodec() const { return Text("videoCodec"); }
  void SetVideoCodec(std::string_view v) { SetText("videoCodec", v); }
  void SetVideoReliability(std::string_view v) { WriteText("videoReliability", v); }
  void SetAudioReliability(std::string_view v) { WriteText("audioReliability", v); }
  int GetSkin() const { return Num("skin"); }
  void SetSkin(int v) { SetNum("skin", v); }
  int GetChairControl() const { return Num("chaircontrol"); }
  void SetChairControl(int v) { SetNum("chaircontrol", v); }
  void SetIsConnectDB(int v) { SetNum("isConnectDB", v); }
  int GetComPort() const { return Num("comPort"); }
  void SetComPort(int v) { SetNum("comPort", v); }
  int GetComBit() const { return Num("comBit"); }
  void SetComBit(int v) { SetNum("comBit", v); }
  int GetIsVAD() const { return Num("isVAD"); }
  void SetIsVAD(int v) { SetNum("isVAD", v); }
  int GetIsNS() const { return Num("isNS"); }
  void SetIsNS(int v) { SetNum("isNS", v); }
  int GetIsTestVideo() const { return Num("isTestVideo"); }
  void SetIsTestVideo(int v) { SetNum("isTestVideo", v); }
  int GetIsTestAudio() const { return Num("isTestAudio"); }
  void SetIsTestAudio(int v) { SetNum("isTestAudio", v); }
  int GetAudioQuality() const { return Num("audioQuality"); }
  void SetAudioQuality(int v) { SetNum("audioQuality", v); }
  int GetMinQuality() const { return ReadNum("minQuality"); }
  void SetMinQuality(int v) { SetNum("minQuality", v); }
  int GetMaxQuality() const { return ReadNum("maxQuality"); }
  void SetMaxQuality(int v) { SetNum("maxQuality", v); }
  int GetIsVBR() const { return Num("isVBR"); }
  void SetIsVBR(int v) { SetNum("isVBR", v); }
  int GetIsDeinterlace() const { return ReadNum("IsDeinterlace"); }
  void SetIsDeinterlace(int v) { SetNum("IsDeinterlace", v); }
  std::string GetBannerStr() const { return Text("BannerStr"); }
  void SetBannerStr(std::string_view v) { SetText("BannerStr", v); }
  int GetIsHF() const { return Num("isHF"); }
  void SetIsHF(int v) { SetNum("isHF", v); }
  int GetTextSite() const { return ReadNum("textSite"); }
  void SetTextSite(int v) { SetNum("textSite", v); }
  int GetBannerSite() const { return ReadNum("bannerSite"); }
  void SetBannerSite(int v) { SetNum("bannerSite", v); }

  // --- Read from the file at every call.
  int GetAECMode() const { return ReadNum("AECMode"); }
  std::string GetAppId() const { return ReadText("Appid"); }
  void SetAppId(std::string_view v) { WriteText("Appid", v); }
  // The speech service's credentials are protected like the password; a
  // clear value of an older file is read and then stored protected.
  std::string GetSecretId() const { return ReadSecret("Secret_id", false); }
  void SetSecretId(std::string_view v) { WriteSecret("Secret_id", v); }
  std::string GetSecretKey() const { return ReadSecret("Secret_key", false); }
  void SetSecretKey(std::string_view v) { WriteSecret("Secret_key", v); }
  int GetIsASRSelLocal() const { return ReadNum("isASRSelLocal"); }
  int GetIsTextToAudio() const { return ReadNum("IsTextToAudio"); }
  void SetIsTextToAudio(int v) { WriteNum("IsTextToAudio", v); }
  int GetAudioBufferSize() const { return ReadNum("audioBufferSize"); }
  void SetAudioBufferSize(int v) { SetNum("audioBufferSize", v); }
  int GetAudioDelay() const { return ReadNum("audioDelay"); }
  int GetAudioEncodeMode() const { return ReadNum("audioEncodeMode"); }
  void SetAudioEncodeMode(int v) { WriteNum("audioEncodeMode", v); }
  int GetIsAEC() const { return ReadNum("isAEC"); }
  void SetIsAEC(int v) { SetNum("isAEC", v); }
  int GetIsAGC() const { return ReadNum("isAGC"); }
  void SetIsAGC(int v) { SetNum("isAGC", v); }
  int GetScreenAudioMode() const { return ReadNum("ScreenAudioMode"); }
  void SetScreenAudioMode(int v) { WriteNum("ScreenAudioMode", v); }
  int GetHardwareAC() const { return ReadNum("hardrwareAC"); }
  void SetHardwareAC(int v) { WriteNum("hardrwareAC", v); }
  int GetIs4K() const { return ReadNum("is4K"); }
  int GetIsMirrorVideo() const { return ReadNum("isMirrorVideo"); }
  void SetIsMirrorVideo(int v) { WriteNum("isMirrorVideo", v); }
  int GetIsMjpegEncode() const { return ReadNum("isMjpegEncode"); }
  void SetIsMjpegEncode(int v) { WriteNum("isMjpegEncode", v); }
  int GetIsLimitVideoBandwidth() const { return ReadNum("IslimitVideoBandwidth"); }
  void SetIsLimitVideoBandwidth(int v) { SetNum("IslimitVideoBandwidth", v); }
  // The getters ask for "netWorkType " and "fileBandwidth " (with the
  // blank); the INI rules make them meet their setters' keys.
  int GetNetworkType() const { return ReadNum("netWorkType "); }
  void SetNetworkType(int v) { SetNum("netWorkType", v); }
  int GetFileBandwidth() const { return ReadNum("fileBandwidth "); }
  void SetFileBandwidth(int v) { SetNum("fileBandwidth", v); }
  int GetScreenBps() const { return ReadNum("screenBps"); }
  int GetScreenFps() const { return ReadNum("screenFps"); }
  void SetScreenFps(int v) { SetNum("screenFps", v); }
  int GetScreenQuality() const { return ReadNum("screenQuality"); }
  void SetScreenQuality(int v) { SetNum("screenQuality", v); }
  uint32_t GetBannerColor() const { return static_cast<uint32_t>(ReadNum("bannerColor")); }
  void SetBannerColor(uint32_t v) { SetColour("bannerColor", v); }
  uint32_t GetTextColor() const { return static_cast<uint32_t>(ReadNum("textColor")); }
  void SetTextColor(uint32_t v) { SetColour("textColor", v); }
  int GetIsBannerTransparent() const { return ReadNum("isBannerTransparent"); }
  void SetIsBannerTransparent(int v) { SetNum("isBannerTransparent", v); }
  int GetIsBannerRun() const { return ReadNum("isBannerRun"); }
  void SetIsBannerRun(int v) { SetNum("isBannerRun", v); }
  int GetBannerSpeex() const { return ReadNum("bannerSpeex"); }
  void SetBannerSpeex(int v) { SetNum("bannerSpeex", v); }
  // The saved login password (UTF-8), "" when none is stored or it cannot
  // be read.
  std::string GetPassword();
  void SetPassword(std::string_view plain);
  int GetIsSavePW() const { return ReadNum("isSavePW"); }
  void SetIsSavePW(int v) { SetNum("isSavePW", v); }
  int GetIsAutoRun() const { return ReadNum("isAutoRun"); }
  // The web site the help menu opens; empty by default.
  std::string GetWebSite() const { return ReadText("webSite"); }
  void SetIsAutoRun(int v) { SetNum("isAutoRun", v); }
  std::string GetDownloadPath() const { return ReadText("downloadPath"); }
  void SetDownloadPath(std::string_view v) { WriteText("downloadPath", v); }
  int GetIsSaveOnvif() const { return ReadNum("isSaveOnvif"); }
  void SetIsSaveOnvif(int v) { SetNum("isSaveOnvif", v); }
  int GetIsAudioOnvif() const { return ReadNum("IsAudioOnvif"); }
  void SetIsAudioOnvif(int v) { WriteNum("IsAudioOnvif", v); }
  std::string GetRtsp() { return ReadAndKeep("rtsp"); }
  void SetRtsp(std::string_view v) { SetText("rtsp", v); }
  // The network camera's account for its ONVIF queries and the addresses
  // they find (empty by default: no credentials). The password is protected
  // like the login password; an older file's clear value is read and then
  // stored protected.
  std::string GetOnvifUser() const { return ReadText("onvifUser"); }
  void SetOnvifUser(std::string_view v) { WriteText("onvifUser", v); }
  std::string GetOnvifPassword() const { return ReadSecret("onvifPassword", false); }
  void SetOnvifPassword(std::string_view v) { WriteSecret("onvifPassword", v); }
  int GetPtzProtocol() const { return ReadNum("protocal"); }
  void SetPtzProtocol(int v) { SetNum("protocal", v); }
  int GetIsDelHotKey1() const { return ReadNum("IsDelHotKey1"); }
  void SetIsDelHotKey1(int v) { WriteNum("IsDelHotKey1", v); }
  int GetIsDelHotKey2() const { return ReadNum("IsDelHotKey2"); }
  void SetIsDelHotKey2(int v) { WriteNum("IsDelHotKey2", v); }
  int GetIsFPSend();
  void SetIsFPSend(int v) { SetNum("isFPSend", v); }
  // The annotation pen's colour, a COLORREF (0x00BBGGRR) as decimal; red
  // (255) until one is chosen.
  uint32_t GetPenColor() const {
    return static_cast<uint32_t>(m_ini.ReadInt(kSection, "penColor", 255)) & 0xFFFFFF;
  }
  void SetPenColor(uint32_t colorref) { WriteNum("penColor", static_cast<int>(colorref & 0xFFFFFF)); }
  int GetIsAutoRecordScreen() const { return ReadNum("isAutoRecordScreen"); }
  void SetIsAutoRecordScreen(int v) { SetNum("isAutoRecordScreen", v); }
  std::string GetRecordScreenPath() { return ReadAndKeep("recordScreenPath"); }
  void SetRecordScreenPath(std::string_view v) { SetText("recordScreenPath", v); }
  int GetIsAutoRecordLocalVideo() const { return ReadNum("isAutoRecordLocalVideo"); }
  void SetIsAutoRecordLocalVideo(int v) { SetNum("isAutoRecordLocalVideo", v); }
  std::string GetRecordLocalVideoPath() { return ReadAndKeep("recordLocalVideoPath"); }
  void SetRecordLocalVideoPath(std::string_view v) { SetText("recordLocalVideoPath", v); }
  void SetRoomName(std::string_view v) { WriteText("roomName", v); }
  // Section "BgSettings", key "CustomBgPath": the last custom background
  // picture. Written for the record; nothing reads it back.
  void SetCustomBgPath(std::string_view path) const;

  // --- No key.
  std::string GetConnectAddress() const;
  void SetConnectAddress(std::string_view address);

  // The dotted text of the last IPv4 address `host` resolves to (an empty
  // name: this computer), or "" when it does not resolve.
  static std::string ResolveHostAddress(std::string_view host);
  // The C library's decimal conversion: blanks, a sign, the digits up to
  // the first other character; no digits give 0, values beyond the range of
  // int are clamped.
  static int DecimalValue(std::string_view text);

 private:
  int Num(std::string_view key) const;
  std::string Text(std::string_view key) const;
  void SetNum(std::string_view key, int v);
  void SetColour(std::string_view key, uint32_t v);
  void SetText(std::string_view key, std::string_view v);
  int ReadNum(std::string_view key) const;
  std::string ReadText(std::string_view key) const;
  void WriteNum(std::string_view key, int v) const;
  void WriteText(std::string_view key, std::string_view v) const;
  std::string ReadAndKeep(std::string_view key);
  std::string ReadSecret(std::string_view key, bool legacyTwice) const;
  void WriteSecret(std::string_view key, std::string_view plain) const;

  CIniFile m_ini;
  std::unique_ptr<secret::DataProtection> m_protection;
  mutable sys::Mutex m_lock;  // guards the values in memory
  std::map<std::string, int, std::less<>> m_numbers GUARDED_BY(m_lock);
  std::map<std::string, std::string, std::less<>> m_texts GUARDED_BY(m_lock);
  std::string m_connectAddress GUARDED_BY(m_lock);
};
