#include "client/commands/RemoteSettingsService.h"

#include "client/core/ConferenceCore.h"
#include "common/records/ProtocolRecords.h"

RemoteSettingsService::RemoteSettingsService(ConferenceCore& core, CClientSettings& settings,
                                             LocalDevices& devices)
    : m_core(core), m_settings(settings), m_devices(devices) {}

bool RemoteSettingsService::send(ControlType type, const std::string& nameA, const std::string& nameB,
                                 const std::string& text) {
  const std::vector<uint8_t> record = remotesettings::MakeRecord(type, nameA, nameB, text);
  return m_core.SendRecord(ConferenceCore::Link::Control, record);
}

bool RemoteSettingsService::Answer(bool video, const std::string& chairman) {
  if (video) {
    CRemoteVideoSettingXml doc;
    doc.WriteNode(
        remotesettings::LocalVideoSettings(m_settings, m_devices.CaptureWidth(), m_devices.Cameras()));
    doc.OutOfElem();
    return send(ControlType::RemoteVideoSettingsReply, chairman, m_core.State().UserName(), doc.wireText());
  }
  m_shownInputs = m_devices.AudioInputs();
  m_shownOutputs = m_devices.AudioOutputs();
  CRemoteAudioSettingXml doc;
  doc.WriteNode(remotesettings::LocalAudioSettings(m_settings, m_shownInputs, m_shownOutputs));
  doc.OutOfElem();
  return send(ControlType::RemoteAudioSettingsReply, chairman, m_core.State().UserName(), doc.wireText());
}

remotesettings::ApplyOutcome RemoteSettingsService::Apply(bool video, std::string_view document) {
  remotesettings::ApplyOutcome out;
  if (video) {
    RemoteVideoSettings values;
    if (!ParseRemoteVideoSetting(document, values)) return out;
    out = remotesettings::ApplyVideo(m_settings, values, m_devices.Cameras().size());
    if (out.stored > 0) m_devices.RebuildCapture();
    return out;
  }
  RemoteAudioSettings values;
  if (!ParseRemoteAudioSetting(document, values)) return out;
  // The chairman chose by the numbers of the lists this member answered
  // with: each names the device it had there, at its number now.
  const std::vector<std::string> inputs = m_devices.AudioInputs(), outputs = m_devices.AudioOutputs();
  values.inputId = remotesettings::NumberNow(m_shownInputs, inputs, values.inputId);
  values.outputId = remotesettings::NumberNow(m_shownOutputs, outputs, values.outputId);
  out = remotesettings::ApplyAudio(m_settings, values, inputs.size(), outputs.size());
  if (out.stored > 0) m_devices.RestartAudioDevices();
  return out;
}

bool RemoteSettingsService::Request(bool video, const std::string& member) {
  ControlPacket p(video ? ControlType::RemoteVideoSettingsRequest : ControlType::RemoteAudioSettingsRequest);
  SetNameUtf8(p.nameA, m_core.State().UserName());
  SetNameUtf8(p.nameB, member);
  (video ? m_askedVideo : m_askedAudio) = member;
  return m_core.SendControl(p);
}

bool RemoteSettingsService::SendAudio(const std::string& member, RemoteAudioSettings values) {
  CRemoteAudioSettingXml doc;
  doc.WriteNode(values);
  doc.OutOfElem();
  return send(ControlType::RemoteAudioSettingsApply, {}, member, doc.wireText());
}

bool RemoteSettingsService::SendVideo(const std::string& member, RemoteVideoSettings values) {
  CRemoteVideoSettingXml doc;
  doc.WriteNode(values);
  doc.OutOfElem();
  return send(ControlType::RemoteVideoSettingsApply, {}, member, doc.wireText());
}

void RemoteSettingsService::OnReply(bool video, const std::string& member, std::string_view document) {
  // Another member's reply (a late one, or one nobody asked for) would show
  // as the asked member's settings.
  const std::string& asked = video ? m_askedVideo : m_askedAudio;
  if (member.empty() || member != asked) return;
  if (video) {
    RemoteVideoSettings values;
    if (ParseRemoteVideoSetting(document, values) && m_onVideo) m_onVideo(values);
    return;
  }
  RemoteAudioSettings values;
  if (ParseRemoteAudioSetting(document, values) && m_onAudio) m_onAudio(values);
}
