# SPDX-License-Identifier: GPL-3.0-or-later
target_sources(zarvik_test_fakes PRIVATE
  fakes/fake_clocks.h fakes/fake_clocks.cpp
  fakes/fake_serial_port.h fakes/fake_serial_port.cpp
  fakes/fake_udp_endpoint.h fakes/fake_udp_endpoint.cpp
  fakes/free_loopback_addresses.h fakes/free_loopback_addresses.cpp
  fakes/udp_socket_drops.h fakes/udp_socket_drops.cpp
)
