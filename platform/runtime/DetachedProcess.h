// Starting a program that runs on by itself: the archived copy of the
// program, the desktop's opener of links and files.
#pragma once

#include <QString>
#include <QStringList>

// Starts program (found on PATH when it names no folder) with arguments,
// in workingDirectory unless that is empty, detached: in a session of its
// own, running on after this program ends. It inherits no descriptor but
// standard input, output and error: the database engine opens its files
// without close-on-exec, and a child holding them would keep the ledger
// from being opened again while it runs. False, with the system's reason
// in error, when the program could not be started.
bool StartDetachedProcess(const QString& program, const QStringList& arguments,
                          const QString& workingDirectory, QString& error);
