-- a new history
CREATE TABLE WH (id CHAR(28),last_available_sn BIGINT NOT NULL,last_source_timestamp BIGINT NOT NULL,crypto_tokens_length INT, crypto_tokens BLOB,source_dst_order_kind INT NOT NULL,source_dst_order_scope INT NOT NULL,primary key (id))
INSERT INTO WH VALUES ('050M30D000000100000020000082',0,0,?,?,?,?)
CREATE TABLE WS050M30D000000100000020000082 (sn BIGINT NOT NULL,set_first_sn BIGINT NOT NULL,virtual_sn BIGINT NOT NULL,virtual_guid BINARY(16),source_timestamp BIGINT NOT NULL,writer_timestamp BIGINT NOT NULL,deadline BIGINT NOT NULL,flags TINYINT NOT NULL,user_data_0 VARBINARY(256),protocol_parameters VARBINARY(64),signature_offset INT NOT NULL,bitmap INT NOT NULL,kind TINYINT NOT NULL,sample_state TINYINT NOT NULL, priority INT NOT NULL, status_info_flags INT NOT NULL,source_guid BINARY(16),related_source_guid BINARY(16),related_reader_guid BINARY(16),is_appack TINYINT NOT NULL,is_durack TINYINT NOT NULL,primary key (sn)) 
CREATE INDEX I1050M30D000000100000020000082 ON WS050M30D000000100000020000082 (sample_state) 
CREATE INDEX I4050M30D000000100000020000082 ON WS050M30D000000100000020000082 (virtual_guid, virtual_sn) 
CREATE INDEX I6050M30D000000100000020000082 ON WS050M30D000000100000020000082 (is_appack,is_durack,sample_state) 
DROP TABLE DS050M30D000000100000020000082
-- its tables and WH row dropped
DROP TABLE WS050M30D000000100000020000082
DELETE FROM WH WHERE id='050M30D000000100000020000082'
-- a history over stored tables and WH row, restore 0
CREATE TABLE WH (id CHAR(28),last_available_sn BIGINT NOT NULL,last_source_timestamp BIGINT NOT NULL,crypto_tokens_length INT, crypto_tokens BLOB,source_dst_order_kind INT NOT NULL,source_dst_order_scope INT NOT NULL,primary key (id))
INSERT INTO WH VALUES ('050M30D000000100000020000082',0,0,?,?,?,?)
UPDATE WH SET last_available_sn=0,last_source_timestamp=0,crypto_tokens_length=?,crypto_tokens=?,source_dst_order_kind=?,source_dst_order_scope=? WHERE id='050M30D000000100000020000082'
CREATE TABLE WS050M30D000000100000020000082 (sn BIGINT NOT NULL,set_first_sn BIGINT NOT NULL,virtual_sn BIGINT NOT NULL,virtual_guid BINARY(16),source_timestamp BIGINT NOT NULL,writer_timestamp BIGINT NOT NULL,deadline BIGINT NOT NULL,flags TINYINT NOT NULL,user_data_0 VARBINARY(256),protocol_parameters VARBINARY(64),signature_offset INT NOT NULL,bitmap INT NOT NULL,kind TINYINT NOT NULL,sample_state TINYINT NOT NULL, priority INT NOT NULL, status_info_flags INT NOT NULL,source_guid BINARY(16),related_source_guid BINARY(16),related_reader_guid BINARY(16),is_appack TINYINT NOT NULL,is_durack TINYINT NOT NULL,primary key (sn)) 
DROP TABLE WS050M30D000000100000020000082
CREATE TABLE WS050M30D000000100000020000082 (sn BIGINT NOT NULL,set_first_sn BIGINT NOT NULL,virtual_sn BIGINT NOT NULL,virtual_guid BINARY(16),source_timestamp BIGINT NOT NULL,writer_timestamp BIGINT NOT NULL,deadline BIGINT NOT NULL,flags TINYINT NOT NULL,user_data_0 VARBINARY(256),protocol_parameters VARBINARY(64),signature_offset INT NOT NULL,bitmap INT NOT NULL,kind TINYINT NOT NULL,sample_state TINYINT NOT NULL, priority INT NOT NULL, status_info_flags INT NOT NULL,source_guid BINARY(16),related_source_guid BINARY(16),related_reader_guid BINARY(16),is_appack TINYINT NOT NULL,is_durack TINYINT NOT NULL,primary key (sn)) 
CREATE INDEX I1050M30D000000100000020000082 ON WS050M30D000000100000020000082 (sample_state) 
CREATE INDEX I4050M30D000000100000020000082 ON WS050M30D000000100000020000082 (virtual_guid, virtual_sn) 
CREATE INDEX I6050M30D000000100000020000082 ON WS050M30D000000100000020000082 (is_appack,is_durack,sample_state) 
DROP TABLE DS050M30D000000100000020000082
-- a history over stored tables and WH row, restore 1
CREATE TABLE WH (id CHAR(28),last_available_sn BIGINT NOT NULL,last_source_timestamp BIGINT NOT NULL,crypto_tokens_length INT, crypto_tokens BLOB,source_dst_order_kind INT NOT NULL,source_dst_order_scope INT NOT NULL,primary key (id))
INSERT INTO WH VALUES ('050M30D000000100000020000082',0,0,?,?,?,?)
CREATE TABLE WS050M30D000000100000020000082 (sn BIGINT NOT NULL,set_first_sn BIGINT NOT NULL,virtual_sn BIGINT NOT NULL,virtual_guid BINARY(16),source_timestamp BIGINT NOT NULL,writer_timestamp BIGINT NOT NULL,deadline BIGINT NOT NULL,flags TINYINT NOT NULL,user_data_0 VARBINARY(256),protocol_parameters VARBINARY(64),signature_offset INT NOT NULL,bitmap INT NOT NULL,kind TINYINT NOT NULL,sample_state TINYINT NOT NULL, priority INT NOT NULL, status_info_flags INT NOT NULL,source_guid BINARY(16),related_source_guid BINARY(16),related_reader_guid BINARY(16),is_appack TINYINT NOT NULL,is_durack TINYINT NOT NULL,primary key (sn)) 
SELECT instance_key_hash FROM WS050M30D000000100000020000082
CREATE INDEX I1050M30D000000100000020000082 ON WS050M30D000000100000020000082 (sample_state) 
CREATE INDEX I4050M30D000000100000020000082 ON WS050M30D000000100000020000082 (virtual_guid, virtual_sn) 
CREATE INDEX I6050M30D000000100000020000082 ON WS050M30D000000100000020000082 (is_appack,is_durack,sample_state) 
DROP TABLE DS050M30D000000100000020000082
