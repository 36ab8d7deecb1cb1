-- Row statements of an unkeyed TRANSIENT_LOCAL history, table suffix
-- V0V0V0V0V0V0V0V0V0V0V0V0V0V0; encapsulations 0 (data 64) and 2 (nothing).
-- One text per line, ended by ";", in the order the history prepares them, then the batch form
-- of the find-sample statement. A text prepared only in some dialects begins with them:
-- "[TimesTen]" (11.2 and 12.1), "[not TimesTen]", "[MySQL]", "[not MySQL]"; the others are the
-- same in TimesTen 11.2 and 12.1, MySQL, SQLite, PostgreSQL and the generic dialect.

SELECT sn FROM WSV0V0V0V0V0V0V0V0V0V0V0V0V0V0 WHERE sn >= ? ORDER BY sn ASC;
[TimesTen] SELECT FIRST 1 sn FROM WSV0V0V0V0V0V0V0V0V0V0V0V0V0V0 WHERE sn >= ? ORDER BY sn ASC;
[not TimesTen] SELECT sn FROM WSV0V0V0V0V0V0V0V0V0V0V0V0V0V0 WHERE sn >= ? ORDER BY sn ASC LIMIT 1;
SELECT sn,set_first_sn,virtual_sn,virtual_guid,source_timestamp,writer_timestamp,deadline,flags,user_data_0,protocol_parameters,signature_offset,bitmap,kind,sample_state,priority,status_info_flags,source_guid,related_source_guid,related_reader_guid,is_appack,is_durack FROM WSV0V0V0V0V0V0V0V0V0V0V0V0V0V0 WHERE sn>= ? ORDER BY sn ASC;
SELECT sn,set_first_sn,virtual_sn,virtual_guid,source_timestamp,writer_timestamp,deadline,flags,user_data_0,protocol_parameters,signature_offset,bitmap,kind,sample_state,priority,status_info_flags,source_guid,related_source_guid,related_reader_guid,is_appack,is_durack FROM WSV0V0V0V0V0V0V0V0V0V0V0V0V0V0 WHERE virtual_guid= ? AND virtual_sn >= ? ORDER BY virtual_sn ASC;
SELECT  sn,set_first_sn,virtual_sn,virtual_guid,source_timestamp,writer_timestamp,deadline,flags,user_data_0,protocol_parameters,signature_offset,bitmap,kind,sample_state,priority,status_info_flags,source_guid,related_source_guid,related_reader_guid,is_appack,is_durack FROM WSV0V0V0V0V0V0V0V0V0V0V0V0V0V0 WHERE sn = ? ;
[MySQL] INSERT INTO WSV0V0V0V0V0V0V0V0V0V0V0V0V0V0  VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);
[not MySQL] INSERT INTO WSV0V0V0V0V0V0V0V0V0V0V0V0V0V0 (sn,set_first_sn,virtual_sn,virtual_guid,source_timestamp,writer_timestamp,deadline,flags,user_data_0,protocol_parameters,signature_offset,bitmap,kind,sample_state,priority,status_info_flags,source_guid,related_source_guid,related_reader_guid,is_appack,is_durack) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);
UPDATE WSV0V0V0V0V0V0V0V0V0V0V0V0V0V0 SET deadline=?,flags=?,protocol_parameters=?,signature_offset=?,bitmap=?,sample_state = ?,is_appack = ?,is_durack = ? WHERE sn = ?;
DELETE FROM WSV0V0V0V0V0V0V0V0V0V0V0V0V0V0 WHERE kind = 0 AND writer_timestamp <= ?;
UPDATE WSV0V0V0V0V0V0V0V0V0V0V0V0V0V0 SET sample_state=4 WHERE sn=?;
UPDATE WH SET last_available_sn=?,last_source_timestamp=? WHERE id='V0V0V0V0V0V0V0V0V0V0V0V0V0V0';
[TimesTen] SELECT FIRST 20000 sn,set_first_sn,virtual_sn,virtual_guid,source_timestamp,writer_timestamp,deadline,flags,user_data_0,protocol_parameters,signature_offset,bitmap,kind,sample_state,priority,status_info_flags,source_guid,related_source_guid,related_reader_guid,is_appack,is_durack FROM WSV0V0V0V0V0V0V0V0V0V0V0V0V0V0 WHERE sn >= ? ;
[not TimesTen] SELECT  sn,set_first_sn,virtual_sn,virtual_guid,source_timestamp,writer_timestamp,deadline,flags,user_data_0,protocol_parameters,signature_offset,bitmap,kind,sample_state,priority,status_info_flags,source_guid,related_source_guid,related_reader_guid,is_appack,is_durack FROM WSV0V0V0V0V0V0V0V0V0V0V0V0V0V0 WHERE sn >= ? LIMIT 20000;
