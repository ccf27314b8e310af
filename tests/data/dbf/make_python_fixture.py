# Writes pyfix.dbf and pyfix.dbt (in the current folder) with Debian's
# python3-dbf: a table made by another dBase writer, which the layer's tests
# open. Run with /usr/bin/python3 from tests/data/dbf to make them again.
import dbf, datetime
t = dbf.Table('pyfix.dbf', 'NOMBRE C(12); ABREV C(6); NHORAS N(5,0); THORAS N(8,2); MARCA L; DIA D; NOTA M', codepage='cp1252', dbf_type='db3')
t.open(dbf.READ_WRITE)
t.append(('Matem\u00e1ticas', 'MAT', 4, 7.5, True, datetime.date(2024, 9, 16), 'primera l\u00ednea\r\nsegunda'))
t.append(('Lengua', 'LEN', 3, 2.25, False, None, ''))
t.append(('Espa\u00f1ol "B"', "O'N", -2, None, None, datetime.date(1999, 12, 31), 'x'))
t.close()
