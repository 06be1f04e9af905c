// A packet that lends its PDU and target to a session for one call: both
// are taken out of the packet on construction and put back on destruction.
#pragma once

#include "devquery/model/pms_pdu.h"

class LentPacket {
 public:
  explicit LentPacket(IPmsSnmpPacket* packet)
      : packet_(packet), pdu_(packet->take_pdu()), target_(packet->take_target()) {}
  ~LentPacket() {
    packet_->set_pdu(pdu_);
    packet_->set_target(target_);
  }
  LentPacket(const LentPacket&) = delete;
  LentPacket& operator=(const LentPacket&) = delete;
  IPmsPdu* pdu() const { return pdu_; }
  IPmsSnmpTarget* target() const { return target_; }

 private:
  IPmsSnmpPacket* packet_;
  IPmsPdu* pdu_;
  IPmsSnmpTarget* target_;
};
