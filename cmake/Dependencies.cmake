# Every library the program builds against is looked up here, once, so that a
# missing package stops configuration with the name of the package to install.

macro(tolvara_require found what package)
  if(NOT ${found})
    message(FATAL_ERROR "${what} not found: apt-get install ${package} (or run scripts/setup)")
  endif()
endmacro()

find_package(Qt6 6.4 COMPONENTS Core Gui Widgets Charts PrintSupport DBus Sql Svg Network Test)
tolvara_require(Qt6_FOUND "Qt 6 (Widgets, Charts, PrintSupport, DBus, Sql, Svg, Network, Test)"
                "qt6-base-dev qt6-charts-dev qt6-svg-dev")

# QScintilla ships neither a CMake config nor a .pc file.
get_target_property(_qtcore_inc Qt6::Core INTERFACE_INCLUDE_DIRECTORIES)
find_path(QSCINTILLA_INCLUDE_DIR Qsci/qsciscintilla.h
          HINTS ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_HEADERS} ${_qtcore_inc}
          PATH_SUFFIXES qt6)
find_library(QSCINTILLA_LIBRARY NAMES qscintilla2_qt6
             HINTS ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_LIBS})
if(NOT QSCINTILLA_INCLUDE_DIR OR NOT QSCINTILLA_LIBRARY)
  message(FATAL_ERROR "QScintilla (Qt6) not found: apt-get install libqscintilla2-qt6-dev")
endif()
if(NOT TARGET QScintilla::QScintilla)
  add_library(QScintilla::QScintilla UNKNOWN IMPORTED)
  set_target_properties(QScintilla::QScintilla PROPERTIES
    IMPORTED_LOCATION "${QSCINTILLA_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${QSCINTILLA_INCLUDE_DIR}"
    INTERFACE_COMPILE_DEFINITIONS "QSCINTILLA_DLL"
    INTERFACE_LINK_LIBRARIES "Qt6::Widgets;Qt6::PrintSupport")
endif()

find_package(PkgConfig)
tolvara_require(PKG_CONFIG_FOUND "pkg-config" "pkg-config")
pkg_check_modules(LIBZIP     IMPORTED_TARGET libzip>=1.7)
tolvara_require(LIBZIP_FOUND "libzip" "libzip-dev")
pkg_check_modules(LIBDEFLATE IMPORTED_TARGET libdeflate>=1.14)
tolvara_require(LIBDEFLATE_FOUND "libdeflate" "libdeflate-dev")
pkg_check_modules(ZLIB       IMPORTED_TARGET zlib)
tolvara_require(ZLIB_FOUND "zlib" "zlib1g-dev")
pkg_check_modules(XLSXWRITER IMPORTED_TARGET xlsxwriter)
tolvara_require(XLSXWRITER_FOUND "libxlsxwriter" "libxlsxwriter-dev")
pkg_check_modules(FREEXL     IMPORTED_TARGET freexl)
tolvara_require(FREEXL_FOUND "FreeXL" "libfreexl-dev")
pkg_check_modules(LIBMDB     IMPORTED_TARGET libmdb)
tolvara_require(LIBMDB_FOUND "mdbtools (libmdb)" "mdbtools-dev")
pkg_check_modules(ODBC       IMPORTED_TARGET odbc)
tolvara_require(ODBC_FOUND "unixODBC" "unixodbc-dev")
pkg_check_modules(SQLITE3    IMPORTED_TARGET sqlite3)
tolvara_require(SQLITE3_FOUND "SQLite 3" "libsqlite3-dev")

find_path(READSTAT_INCLUDE_DIR readstat.h)
find_library(READSTAT_LIBRARY NAMES readstat)
if(NOT READSTAT_INCLUDE_DIR OR NOT READSTAT_LIBRARY)
  message(FATAL_ERROR "ReadStat not found: apt-get install libreadstat-dev")
endif()
if(NOT TARGET ReadStat::ReadStat)
  add_library(ReadStat::ReadStat UNKNOWN IMPORTED)
  set_target_properties(ReadStat::ReadStat PROPERTIES
    IMPORTED_LOCATION "${READSTAT_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${READSTAT_INCLUDE_DIR}")
endif()

find_package(Boost 1.74)
tolvara_require(Boost_FOUND "Boost.Math" "libboost-math-dev")
find_package(Eigen3 3.4 NO_MODULE)
tolvara_require(Eigen3_FOUND "Eigen 3" "libeigen3-dev")
find_package(GTest)
tolvara_require(GTest_FOUND "GoogleTest" "libgtest-dev libgmock-dev")
find_package(QCustomPlotQt6)
tolvara_require(QCustomPlotQt6_FOUND "QCustomPlot (Qt 6)" "libqcustomplot-dev")

# Qt Multimedia plays the media files of scripts (PLAY). It is optional: a
# build without it answers PLAY with the missing-device messages.
find_package(Qt6 6.4 QUIET COMPONENTS Multimedia MultimediaWidgets)
if(TARGET Qt6::Multimedia AND TARGET Qt6::MultimediaWidgets)
  set(TOLVARA_MULTIMEDIA ON)
else()
  set(TOLVARA_MULTIMEDIA OFF)
  message(STATUS "Qt Multimedia not found (apt-get install qt6-multimedia-dev): PLAY reports no device")
endif()
