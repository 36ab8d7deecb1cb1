-- Row statements of a keyed VOLATILE history with application acknowledgement, table suffix
-- 0123456789ABCDEFGHIJKLMNOPQR; encapsulations 0 (data 100), 1 (key 16) and 7 (data 4000 kept in 200
-- bytes, key 24).
-- One text per line, ended by ";", in the order the history prepares them, then the batch form
-- of the find-sample statement. A text prepared only in some dialects begins with them:
-- "[TimesTen]" (11.2 and 12.1), "[not TimesTen]", "[MySQL]", "[not MySQL]"; the others are the
-- same in TimesTen 11.2 and 12.1, MySQL, SQLite, PostgreSQL and the generic dialect.

SELECT instance_key_hash,registered,disposed,key_data_1,key_data_7,next_deadline,dispose,alive,lastSourceTimestamp FROM WI0123456789ABCDEFGHIJKLMNOPQR ORDER BY instance_key_hash;
SELECT instance_key_hash,registered,disposed,key_data_1,key_data_7,next_deadline,dispose,alive,lastSourceTimestamp FROM WI0123456789ABCDEFGHIJKLMNOPQR WHERE instance_key_hash >= ? ORDER BY instance_key_hash;
SELECT instance_key_hash,registered FROM WI0123456789ABCDEFGHIJKLMNOPQR WHERE registered=0 ORDER BY instance_key_hash;
SELECT instance_key_hash FROM WI0123456789ABCDEFGHIJKLMNOPQR WHERE registered=1 OR disposed=1 ORDER BY instance_key_hash;
SELECT instance_key_hash,registered,disposed,key_data_1,key_data_7,next_deadline,dispose,alive,lastSourceTimestamp FROM WI0123456789ABCDEFGHIJKLMNOPQR;
INSERT INTO WI0123456789ABCDEFGHIJKLMNOPQR (instance_key_hash,registered,disposed,key_data_1,key_data_7,next_deadline,dispose,alive,lastSourceTimestamp) VALUES (?,?,?,?,?,?,?,?,?);
UPDATE WI0123456789ABCDEFGHIJKLMNOPQR SET registered = ?,disposed = ?,next_deadline = ?,dispose = ?,alive = ?,lastSourceTimestamp = ? WHERE instance_key_hash = ?;
UPDATE WI0123456789ABCDEFGHIJKLMNOPQR SET registered = ?,disposed = ?,next_deadline = ?,dispose = ?,alive = ?,lastSourceTimestamp = ? WHERE instance_key_hash = ?;
SELECT instance_key_hash  FROM WS0123456789ABCDEFGHIJKLMNOPQR WHERE sn = ? ;
SELECT sn FROM WS0123456789ABCDEFGHIJKLMNOPQR WHERE sn >= ? ORDER BY sn ASC;
[TimesTen] SELECT FIRST 1 sn FROM WS0123456789ABCDEFGHIJKLMNOPQR WHERE sn >= ? ORDER BY sn ASC;
[not TimesTen] SELECT sn FROM WS0123456789ABCDEFGHIJKLMNOPQR WHERE sn >= ? ORDER BY sn ASC LIMIT 1;
SELECT sn,set_first_sn,virtual_sn,virtual_guid,instance_key_hash,source_timestamp,writer_timestamp,deadline,flags,user_data_0,user_data_7,protocol_parameters,signature_offset,bitmap,kind,sample_state,priority,status_info_flags,source_guid,related_source_guid,related_reader_guid,is_appack,is_durack FROM WS0123456789ABCDEFGHIJKLMNOPQR WHERE sn>= ? ORDER BY sn ASC;
SELECT sn,set_first_sn,virtual_sn,virtual_guid,instance_key_hash,source_timestamp,writer_timestamp,deadline,flags,user_data_0,user_data_7,protocol_parameters,signature_offset,bitmap,kind,sample_state,priority,status_info_flags,source_guid,related_source_guid,related_reader_guid,is_appack,is_durack FROM WS0123456789ABCDEFGHIJKLMNOPQR WHERE virtual_guid= ? AND virtual_sn >= ? ORDER BY virtual_sn ASC;
SELECT  sn,set_first_sn,virtual_sn,virtual_guid,instance_key_hash,source_timestamp,writer_timestamp,deadline,flags,user_data_0,user_data_7,protocol_parameters,signature_offset,bitmap,kind,sample_state,priority,status_info_flags,source_guid,related_source_guid,related_reader_guid,is_appack,is_durack FROM WS0123456789ABCDEFGHIJKLMNOPQR WHERE sn = ? ;
[MySQL] INSERT INTO WS0123456789ABCDEFGHIJKLMNOPQR  VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);
[not MySQL] INSERT INTO WS0123456789ABCDEFGHIJKLMNOPQR (sn,set_first_sn,virtual_sn,virtual_guid,instance_key_hash,source_timestamp,writer_timestamp,deadline,flags,user_data_0,user_data_7,protocol_parameters,signature_offset,bitmap,kind,sample_state,priority,status_info_flags,source_guid,related_source_guid,related_reader_guid,is_appack,is_durack) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?);
UPDATE WS0123456789ABCDEFGHIJKLMNOPQR SET deadline=?,flags=?,protocol_parameters=?,signature_offset=?,bitmap=?,sample_state = ?,is_appack = ?,is_durack = ? WHERE sn = ?;
DELETE FROM WS0123456789ABCDEFGHIJKLMNOPQR WHERE instance_key_hash = ? AND kind=0 AND writer_timestamp <= ?;
DELETE FROM WS0123456789ABCDEFGHIJKLMNOPQR WHERE kind = 0 AND writer_timestamp <= ?;
UPDATE WS0123456789ABCDEFGHIJKLMNOPQR SET sample_state=4 WHERE sn=?;
SELECT instance_key_hash FROM WI0123456789ABCDEFGHIJKLMNOPQR WHERE registered = 1 AND disposed = 0 AND next_deadline <= ? ORDER BY instance_key_hash DESC;
UPDATE WI0123456789ABCDEFGHIJKLMNOPQR SET next_deadline=? WHERE registered = 1 AND disposed = 0 AND next_deadline <= ?;
UPDATE WH SET last_available_sn=?,last_source_timestamp=? WHERE id='0123456789ABCDEFGHIJKLMNOPQR';
[TimesTen] SELECT FIRST 20000 sn,set_first_sn,virtual_sn,virtual_guid,instance_key_hash,source_timestamp,writer_timestamp,deadline,flags,user_data_0,user_data_7,protocol_parameters,signature_offset,bitmap,kind,sample_state,priority,status_info_flags,source_guid,related_source_guid,related_reader_guid,is_appack,is_durack FROM WS0123456789ABCDEFGHIJKLMNOPQR WHERE sn >= ? ;
[not TimesTen] SELECT  sn,set_first_sn,virtual_sn,virtual_guid,instance_key_hash,source_timestamp,writer_timestamp,deadline,flags,user_data_0,user_data_7,protocol_parameters,signature_offset,bitmap,kind,sample_state,priority,status_info_flags,source_guid,related_source_guid,related_reader_guid,is_appack,is_durack FROM WS0123456789ABCDEFGHIJKLMNOPQR WHERE sn >= ? LIMIT 20000;
