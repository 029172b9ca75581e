target_sources(zarvik_core PRIVATE
  comm/port/serial_port.h
  comm/port/udp_endpoint.h
)
