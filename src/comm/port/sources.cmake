# SPDX-License-Identifier: GPL-3.0-or-later
zarvik_folder_library(comm/port USES base QT Core Network)
target_sources(zarvik_comm_port PRIVATE
  comm/port/port_failure.h
  comm/port/serial_port.h
  comm/port/udp_endpoint.h comm/port/udp_endpoint.cpp
  comm/port/datagram_batch.h comm/port/datagram_batch.cpp
  comm/port/serial_device.h comm/port/serial_device.cpp
  comm/port/line_settings.h comm/port/line_settings.cpp
  comm/port/system_serial_port.h
  comm/port/serial_port_list.h comm/port/serial_port_list.cpp
  comm/port/qt_udp_endpoint.h comm/port/qt_udp_endpoint.cpp
)
if(WIN32)
  target_sources(zarvik_comm_port PRIVATE
    comm/port/win32_serial_port.h comm/port/win32_serial_port.cpp
    comm/port/win32_serial_port_list.cpp
  )
  target_link_libraries(zarvik_comm_port PRIVATE setupapi)
else()
  target_sources(zarvik_comm_port PRIVATE
    comm/port/qt_serial_port.h comm/port/qt_serial_port.cpp
    comm/port/tty_line.h comm/port/tty_line.cpp
    comm/port/qt_serial_port_list.cpp
  )
  target_link_libraries(zarvik_comm_port PUBLIC Qt6::SerialPort)
endif()
