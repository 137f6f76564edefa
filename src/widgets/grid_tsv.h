#pragma once
// A grid's content as the side database stores it (TDM::AppendGrid): the
// shown columns (hidden ones are left out), a header row first, cells on
// one line each (tabs and line breaks become blanks), rows ended by CR LF,
// as UTF-8.
#include <QByteArray>

class QTableView;

QByteArray GridToTsv(const QTableView *grid);
