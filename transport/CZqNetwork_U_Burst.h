// Groups the sends of one thread: while a CZqNetwork_U_Burst lives on a
// thread, the connections that the thread's Send calls make ready to send
// are not offered to their endpoint's send thread one by one; they are
// offered together when the (outermost) burst ends, so that the send thread
// wakes once and carries the datagrams of many connections in one system
// call. A relay that sends one record to many connections opens one around
// the loop. Bursts nest; they do not cross threads.
#pragma once

class CZqNetwork_U_Socket;

class CZqNetwork_U_Burst {
 public:
  CZqNetwork_U_Burst();
  ~CZqNetwork_U_Burst();
  CZqNetwork_U_Burst(const CZqNetwork_U_Burst&) = delete;
  CZqNetwork_U_Burst& operator=(const CZqNetwork_U_Burst&) = delete;

  // Inside a burst on this thread: keeps `s` (with a reference) for the
  // burst's end and returns true; otherwise false.
  static bool Defer(CZqNetwork_U_Socket* s);
};
