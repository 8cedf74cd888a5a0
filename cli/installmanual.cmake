# Installs the manual page naming the library folder of the prefix it is
# installed into, known only now: cmake --install --prefix, or /usr for the
# Debian package. Compressed as Debian wants it. Given QX_MANUAL_SOURCE,
# QX_MANUAL_WORK, QX_PRIVATE_LIBDIR, QX_MANDIR, QX_DATADIR and PROJECT_VERSION.
set(QX_PRIVATE_LIBDIR_FULL "${CMAKE_INSTALL_PREFIX}/${QX_PRIVATE_LIBDIR}")
set(QX_SHAREDIR_FULL "${CMAKE_INSTALL_PREFIX}/${QX_DATADIR}")
configure_file(${QX_MANUAL_SOURCE} ${QX_MANUAL_WORK}/qx_synch_cli.1 @ONLY)
execute_process(COMMAND gzip -9nkf qx_synch_cli.1 WORKING_DIRECTORY ${QX_MANUAL_WORK}
                COMMAND_ERROR_IS_FATAL ANY)
file(INSTALL ${QX_MANUAL_WORK}/qx_synch_cli.1.gz DESTINATION ${CMAKE_INSTALL_PREFIX}/${QX_MANDIR}/man1)
